/*
 * Gives each scene object a number on construction and maps that number back to the object until
 * it is destroyed or renumbered. The object's own m_dwCRID and the registry's map must agree, so
 * both change together in the register and unregister calls.
 */
#include "SceneObject.h"

#include "engine/log.h"

uint32_t CSceneObjectManager::m_dwEmptyCRID = 0;

uint32_t gLocalPlayerCRID = kInvalidCRID;
uint32_t gNpcCRID = kInvalidCRID;
uint32_t gSceneCRID = kInvalidCRID;
uint32_t gOwnerCRID = kInvalidCRID;
float gLocalPlayerMaxHP = 0;

// Runs before derived constructors, so the object is listed while its derived part is still
// unbuilt.
CSceneObj::CSceneObj() {
  CSceneObjectManager* mgr = CSingleton<CSceneObjectManager>::g_pSingleton;
  // Without a registry the object stays unnamed and no one can aim at it.
  if (ENGINE_ASSERT(mgr != nullptr, "Null Ptr!")) mgr->RegisterSceneObj(this);
}

CSceneObj::~CSceneObj() {
  CSceneObjectManager* mgr = CSingleton<CSceneObjectManager>::g_pSingleton;
  if (mgr && m_dwCRID != kInvalidCRID) mgr->UnregisterSceneObj(this);
}

TRefCountPtr<CSceneObjectManager> CSceneObjectManager::CreateInstance() {
  return TRefCountPtr<CSceneObjectManager>::Attach(new CSceneObjectManager());
}

CSceneObjectManager::~CSceneObjectManager() {
  if (!m_mapSceneObj.empty())
    engine::logAssert(nullptr, "SceneObjectManager", "~CSceneObjectManager", 12);
  m_mapSceneObj.clear();
}

void CSceneObjectManager::RegisterSceneObj(CSceneObj* obj) {
  if (!obj) return;
  if (obj->m_dwCRID != kInvalidCRID) {
    engine::logAssert(nullptr, "SceneObjectManager", "RegisterSceneObj", 25);
    return;
  }
  // The first object gets 0, which is therefore a valid CRID. The counter is static, so another
  // registry instance would continue the numbering.
  obj->m_dwCRID = m_dwEmptyCRID++;
  m_mapSceneObj[obj->m_dwCRID] = obj;
  // Reaching 200 is logged, but the object stays registered.
  if (m_mapSceneObj.size() >= 200)
    engine::logAssert(nullptr, "SceneObjectManager", "RegisterSceneObj", 34);
}

bool CSceneObjectManager::UnregisterSceneObj(CSceneObj* obj) {
  if (!obj) return false;
  if (obj->m_dwCRID == kInvalidCRID) {
    engine::logAssert(nullptr, "SceneObjectManager", "UnregisterSceneObj", 42);
    return false;
  }
  auto it = m_mapSceneObj.find(obj->m_dwCRID);
  // Only the entry that is really this object: a stale CRID must not unlist another.
  if (it != m_mapSceneObj.end() && it->second == obj) m_mapSceneObj.erase(it);
  obj->m_dwCRID = kInvalidCRID;
  return true;
}

void CSceneObjectManager::ReRegisterSceneObj(CSceneObj* obj) {
  if (!obj) return;
  // RegisterSceneObj refuses an object that still has a CRID, so the old one is given up first.
  if (obj->m_dwCRID != kInvalidCRID) UnregisterSceneObj(obj);
  RegisterSceneObj(obj);
}

CSceneObj* CSceneObjectManager::GetSceneObj(uint32_t crid) const {
  auto it = m_mapSceneObj.find(crid);
  return it == m_mapSceneObj.end() ? nullptr : it->second;
}
