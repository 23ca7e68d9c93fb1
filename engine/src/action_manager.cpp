/*
 * Holds the running actions grouped by node, and steps them from update(). An entry retains its
 * node once and its actions one by one. inUpdate_ governs removal: during a pass, slots are set to
 * null and entries stay in place so that the indices in use remain valid, and update() tidies up
 * at the end. Outside a pass, removal erases straight away.
 */
#include "engine/action_manager.h"

#include <algorithm>

#include "engine/action.h"
#include "engine/node.h"

namespace engine {

ActionManager& ActionManager::instance() {
  static ActionManager m;
  return m;
}

// The pointer leads into the entries_ vector, so it is good only until an entry is added or
// erased.
ActionManager::Entry* ActionManager::find(const Node* target) {
  for (Entry& e : entries_)
    if (e.target == target) return &e;
  return nullptr;
}

const ActionManager::Entry* ActionManager::find(const Node* target) const {
  for (const Entry& e : entries_)
    if (e.target == target) return &e;
  return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  Entry* e = find(target);
  if (!e) {
    target->retain();
    // paused counts only for a new entry; a node already listed keeps its current state. The
    // action is started below even when paused, so start values are captured now, not on resume.
    entries_.push_back(Entry{target, {}, paused});
    e = &entries_.back();
  }
  action->retain();
  e->actions.push_back(action);
  action->startWithTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.target != target) continue;
    std::vector<Action*> actions;
    // The list is taken out before stop() is called, so code reached from there finds no actions
    // left on this entry.
    actions.swap(e.actions);
    if (inUpdate_) {
      // Keep the (now empty) entry; update() drops it after the pass.
      e.actions.assign(0, nullptr);
    }
    for (Action* a : actions) {
      if (!a) continue;
      a->stop();
      a->release();
    }
    if (!inUpdate_) dropEntryIfEmpty(i);
    return;
  }
}

void ActionManager::dropEntryIfEmpty(size_t index) {
  if (index >= entries_.size()) return;
  Entry& e = entries_[index];
  bool empty =
      std::all_of(e.actions.begin(), e.actions.end(), [](Action* a) { return a == nullptr; });
  if (!empty) return;
  // Saved first because the erase invalidates e. The release comes last, as it may destroy the
  // node, and by then the entry is gone.
  Node* target = e.target;
  entries_.erase(entries_.begin() + static_cast<long>(index));
  target->release();
}

void ActionManager::removeAction(Action* action) {
  if (!action) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    auto& acts = entries_[i].actions;
    for (size_t j = 0; j < acts.size(); ++j) {
      if (acts[j] != action) continue;
      // Cleared before stop() and release(), so update() sees that the slot no longer holds its
      // action and does not release it a second time.
      acts[j] = nullptr;
      action->stop();
      action->release();
      if (!inUpdate_) {
        acts.erase(acts.begin() + static_cast<long>(j));
        dropEntryIfEmpty(i);
      }
      return;
    }
  }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  Entry* e = find(target);
  if (!e) return;
  for (Action* a : e->actions) {
    if (a && a->getTag() == tag) {
      // Removal may change the list being walked, so the loop must end here. Only the first action
      // with the tag goes.
      removeAction(a);
      return;
    }
  }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  const Entry* e = find(target);
  if (!e) return nullptr;
  for (Action* a : e->actions)
    if (a && a->getTag() == tag) return a;
  return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
  const Entry* e = find(target);
  if (!e) return 0;
  return static_cast<size_t>(
      std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a != nullptr; }));
}

// Without an entry nothing is recorded; a later addAction() goes by its own paused argument.
void ActionManager::pauseTarget(Node* target) {
  if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  if (Entry* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
  const Entry* e = find(target);
  return e && e->paused;
}

void ActionManager::update(float dt) {
  inUpdate_ = true;
  // Indices, not iterators: actions may add or remove actions and targets.
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].paused) continue;
    Node* target = entries_[i].target;
    target->retain();  // a callback may remove the node from the tree
    // The size is read again on every turn, so an action added to this node during the pass is
    // stepped in the same pass.
    for (size_t j = 0; j < entries_[i].actions.size(); ++j) {
      Action* a = entries_[i].actions[j];
      if (!a) continue;
      // Keeps the action alive if its own step removes it, as isDone() may still be called below.
      a->retain();
      a->step(dt);
      // The action may have been removed (slot nulled) while it stepped.
      if (j < entries_[i].actions.size() && entries_[i].actions[j] == a && a->isDone()) {
        entries_[i].actions[j] = nullptr;
        a->stop();
        a->release();
      }
      a->release();
      if (entries_[i].paused) break;
    }
    target->release();
  }
  inUpdate_ = false;
  // Backwards, so that erasing an entry does not shift those still to be visited.
  for (size_t i = entries_.size(); i-- > 0;) {
    auto& acts = entries_[i].actions;
    acts.erase(std::remove(acts.begin(), acts.end(), nullptr), acts.end());
    dropEntryIfEmpty(i);
  }
}

// Actions are released without stop(), so nothing is restored on their nodes. The swap comes first
// so that destructors calling back find an empty manager.
void ActionManager::reset() {
  std::vector<Entry> entries;
  entries.swap(entries_);
  for (Entry& e : entries) {
    for (Action* a : e.actions)
      if (a) a->release();
    e.target->release();
  }
}

}  // namespace engine
