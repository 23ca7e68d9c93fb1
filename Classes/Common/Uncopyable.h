// Base for objects that must never be copied (scene objects, services):
// deriving from it removes the copy constructor and the copy assignment.
#pragma once

class Uncopyable {
 protected:
  Uncopyable() = default;
  ~Uncopyable() = default;

 public:
  Uncopyable(const Uncopyable&) = delete;
  Uncopyable& operator=(const Uncopyable&) = delete;
};
