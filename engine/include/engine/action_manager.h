// Runs the actions of every target each frame (before the scheduler's
// updates). Holds one reference on each running action and on each target
// while it has actions; a finished action is stopped and dropped in the same
// frame.
#pragma once

#include <cstddef>
#include <unordered_set>
#include <vector>

namespace engine {

class Action;
class Node;

class ActionManager {
 public:
  static ActionManager& instance();

  void addAction(Action* action, Node* target, bool paused);
  void removeAllActionsFromTarget(Node* target);
  void removeAction(Action* action);
  void removeActionByTag(int tag, Node* target);
  Action* getActionByTag(int tag, const Node* target) const;
  size_t numberOfRunningActionsInTarget(const Node* target) const;

  void pauseTarget(Node* target);
  void resumeTarget(Node* target);
  bool isTargetPaused(const Node* target) const;

  void update(float dt);
  void reset();

 private:
  struct Entry {
    Node* target;
    std::vector<Action*> actions;
    bool paused = false;
  };
  Entry* find(const Node* target);
  const Entry* find(const Node* target) const;
  void dropEntryIfEmpty(size_t index);

  std::vector<Entry> entries_;  // in order of the target's first action
  bool inUpdate_ = false;
};

}  // namespace engine
