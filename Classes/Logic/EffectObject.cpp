/*
 * Wraps a node graph named by the effect table as one playable effect made of a frame sequence,
 * particle systems or both. Build loads the graph and collects its emitters, Play starts both
 * parts, and IsStoped turns true when both are done, which is what the bullet layer's sweep waits
 * for.
 */
#include "EffectObject.h"

#include "GameTables.h"
#include "engine/log.h"
#include "engine/node_graph.h"

TRefCountPtr<CEffectObject> CEffectObject::CreateInstance(int effectID, bool play) {
  CEffectObject* e = new CEffectObject();
  if (!e->Build(effectID, play)) {
    // Gives back the reference that new created; on success Attach takes it over instead.
    e->release();
    return TRefCountPtr<CEffectObject>();
  }
  return TRefCountPtr<CEffectObject>::Attach(e);
}

CEffectObject::CEffectObject() = default;

CEffectObject::~CEffectObject() {
  // The manager may outlive us (the graph root owns it too); it must not call back.
  if (m_pAnimationManager) m_pAnimationManager->setAnimationCompletedCallback(nullptr);
}

bool CEffectObject::Build(int effectID, bool play) {
  auto* table = static_cast<CFlexiExcelTable*>(GetGraphicEffectTable());
  int row = table->FindLn(0, effectID);
  if (row < 0) {
    ENGINE_LOGW("Can't find graphic effect (%d) in table.", effectID);
    return false;
  }
  const std::string* file = table->GetStringFieldValue(row, CGraphicEffectTable::GraphFile);
  if (!file || file->empty()) return false;
  engine::NodeGraphResult graph = engine::NodeGraphReader::load(*file);
  if (!graph) {
    engine::logAssert(nullptr, "EffectObject", "Build", 43);
    return false;
  }
  addChild(graph.root.get());
  m_pAnimationManager = graph.animationManager.get();
  FindParticleSystem(graph.root.get());
  const std::string* seq = table->GetStringFieldValue(row, CGraphicEffectTable::Sequence);
  m_strSequence = seq ? *seq : std::string();
  if (play) Play();
  return true;
}

void CEffectObject::Play() {
  if (!m_strSequence.empty() && m_pAnimationManager) {
    // Set again on each Play, because SetFrameEffectStop clears it. The flag is reset before the
    // run, so a sequence that ends at once is not left marked as running.
    m_pAnimationManager->setAnimationCompletedCallback([this] { SetFrameEffectStop(); });
    m_bStoped = false;
    // A sequence the graph does not have would never finish: count it as done.
    if (!m_pAnimationManager->runAnimationsForSequenceNamed(m_strSequence)) SetFrameEffectStop();
  }
  for (engine::ParticleSystem* p : m_vecParticle) p->resetSystem();
}

void CEffectObject::SetFrameEffectStop() {
  m_bStoped = true;
  if (m_pAnimationManager) m_pAnimationManager->setAnimationCompletedCallback(nullptr);
}

// Ends emission only: the sequence runs on, so IsStoped can stay false until it completes.
void CEffectObject::Stop(bool reset) {
  for (engine::ParticleSystem* p : m_vecParticle) {
    if (reset) p->resetSystem();
    p->stopSystem();
  }
}

bool CEffectObject::IsStoped() const {
  // Particles already emitted still fade out after emission stops.
  for (const engine::ParticleSystem* p : m_vecParticle)
    if (p->isActive() || p->getParticleCount() > 0) return false;
  return m_bStoped;
}

void CEffectObject::FindParticleSystem(engine::Node* node) {
  if (!node) return;
  // Collected once, in Build: emitters added to the graph later are missed by Play, Stop and
  // IsStoped.
  if (auto* p = dynamic_cast<engine::ParticleSystem*>(node)) m_vecParticle.push_back(p);
  for (engine::Node* child : node->getChildren()) FindParticleSystem(child);
}
