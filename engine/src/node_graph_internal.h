// Shared between the node-graph reader's core (node_graph.cpp: files, JSON,
// common properties, timelines, nested graphs) and its node types
// (node_graph_nodes.cpp). Private to the engine.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/sprite_frame.h"

namespace engine {
namespace graph_detail {

using json = nlohmann::json;

// Thrown inside the reader for a fault that spoils the whole file; caught at
// the top, where it becomes the one log line.
struct GraphFault {
  std::string message;
  // A limit of the whole read was hit (node count, nested files): nested
  // graphs pass this up instead of being replaced by an empty node.
  bool limit = false;
};

class BuildContext;

// Makes the node of one type from its JSON object (the common properties are
// applied afterwards by the core). Returns a retained node or throws.
using NodeBuilder = RefPtr<Node> (*)(BuildContext& ctx, const json& obj, const Size& parentSize);

struct NodeType {
  const char* name;
  NodeBuilder build;
  // Keys this type reads beyond the common ones (for the unknown-key warning).
  std::vector<const char*> keys;
};

// Null for an unknown type name. "graph" (nested files) is handled by the core.
const NodeType* findNodeType(const std::string& name);
// Every registered type name (for messages and docs checks).
std::vector<std::string> nodeTypeNames();
// The size that a node's children's percentages refer to (a scroll view's
// children live in its container).
Size childAreaOf(Node* node);

// Reads typed values, naming the file and the node in faults.
class BuildContext {
 public:
  virtual ~BuildContext() = default;

  // "root/children[2] (Sprite, tag 1001)" for the node being built.
  virtual std::string where() const = 0;
  [[noreturn]] void fail(const std::string& what) const;
  // A fault that is logged and survived (missing picture).
  virtual void warn(const std::string& what) = 0;
  // Builds a node object found inside a type's own properties (a scroll
  // view's container); `segment` names it in paths ("container").
  virtual RefPtr<Node> buildChild(const json& obj, const Size& parentSize,
                                  const std::string& segment) = 0;
  // The graph file's folder, for files named relative to it.
  virtual const std::string& fileName() const = 0;

  // Typed reads: absent keys give the default; a present key of the wrong type fails.
  bool has(const json& o, const char* key) const;
  std::string getString(const json& o, const char* key, const std::string& def = "") const;
  float getFloat(const json& o, const char* key, float def) const;
  int getInt(const json& o, const char* key, int def) const;
  bool getBool(const json& o, const char* key, bool def) const;
  // [x, y]
  Vec2 getVec2(const json& o, const char* key, const Vec2& def) const;
  Size getSize(const json& o, const char* key, const Size& def) const;
  // [r, g, b] or "#rrggbb"
  Color3B getColor(const json& o, const char* key, const Color3B& def) const;
  uint8_t getOpacity(const json& o, const char* key, uint8_t def) const;
  // A size that may be given in percent of the parent ("sizeUnit").
  Size getNodeSize(const json& o, const Size& parentSize, const Size& def) const;
  // One of `names`; returns its index.
  int getEnum(const json& o, const char* key, const std::vector<const char*>& names, int def) const;

  // A picture by name: a sprite frame of the frame cache when one has the name,
  // else an image file. Null (and a warning naming `role`) when neither exists.
  SpriteFrame* pictureFrame(const std::string& name, const char* role);
  // Loads a sprite sheet into the frame cache; a warning when it cannot.
  void loadSheet(const std::string& plist);

  // Converters used by the getters (public for keyframe values).
  Vec2 toVec2(const json& v, const char* key) const;
  Color3B toColor(const json& v, const char* key) const;
  float toFloat(const json& v, const char* key) const;
};

}  // namespace graph_detail
}  // namespace engine
