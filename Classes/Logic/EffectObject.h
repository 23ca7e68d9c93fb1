// Graphic effects: a node graph of the visual editor (a row of the graphic
// effect table) with an optional named sequence and any number of particle
// systems. An effect counts as stopped once its sequence has finished and no
// particle is left alive; the projectile layer keeps handed-over effects
// until then.
//
// Lifetimes: the graph is the effect's child; the animation manager is held
// by reference; the particle systems are borrowed from the graph.
#pragma once

#include <string>
#include <vector>

#include "TRefCountPtr.h"
#include "engine/animation_manager.h"
#include "engine/node.h"
#include "engine/particle_system.h"

class CEffectObject : public engine::Node {
 public:
  // Holding the only reference, or null when the row or its graph is unusable.
  static TRefCountPtr<CEffectObject> CreateInstance(int effectID, bool play);
  CEffectObject();
  ~CEffectObject() override;
  const char* typeName() const override { return "CEffectObject"; }

  bool Build(int effectID, bool play);
  // Runs the sequence (if any) and restarts every particle system.
  void Play();
  // Stops emission; with reset the systems restart first (clearing their particles).
  void Stop(bool reset);
  bool IsStoped() const;
  // The sequence-completed callback.
  void SetFrameEffectStop();
  // Collects every particle system below `node`, depth first, node before children.
  void FindParticleSystem(engine::Node* node);

  std::string m_strSequence;  // empty for none
  TRefCountPtr<engine::AnimationManager> m_pAnimationManager;
  std::vector<engine::ParticleSystem*> m_vecParticle;
  bool m_bStoped = true;
};
