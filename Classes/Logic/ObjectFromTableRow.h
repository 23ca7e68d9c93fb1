// Base of objects made from one table row (skills, buffer actions): the row
// ID and the factory that builds one and hands over its only reference.
#pragma once

#include "TRefCountPtr.h"
#include "engine/log.h"
#include "engine/ref.h"

template <class T, class KEY = int, class BASE = engine::Ref>
class CObjectFromTableRow : public BASE {
 public:
  // Null (and reported) when T::Build fails; the half-built object is destroyed.
  static TRefCountPtr<T> CreateInstance(KEY id) {
    T* obj = new T();
    if (!obj->Build(id)) {
      engine::logAssert(nullptr, "ObjectFromTableRow", "CreateInstance", 48);
      obj->release();
      return TRefCountPtr<T>();
    }
    obj->m_nID = id;
    return TRefCountPtr<T>::Attach(obj);
  }

  KEY m_nID = KEY(-1);
};
