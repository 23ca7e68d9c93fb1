// The node-graph reader's core: files, JSON, the common node properties,
// timelines and nested graphs. The node types live in node_graph_nodes.cpp.
#include "engine/node_graph.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"
#include "node_graph_internal.h"

namespace engine {
namespace graph_detail {

namespace {
// Highest 'version' accepted, and the value assumed when a file gives none.
constexpr int kFormatVersion = 1;
// Unknown keys are worth a warning (usually a typo) but a hostile file must
// not flood the log with them.
constexpr int kMaxUnknownKeyWarnings = 8;

// The result carries its own article so that it can follow "must be X, not " directly. The number
// kinds of the library share the default branch, so integers and floats both read as "a number".
const char* typeOf(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::discarded:
      return "nothing";
    default:
      return "a number";
  }
}

std::string inQuotes(const std::string& s) {
  // Names from a hostile file end up in log lines: keep them short.
  if (s.size() > 80) return "'" + s.substr(0, 80) + "...'";
  return "'" + s + "'";
}

// Deepest nesting of arrays and objects, outside strings. Run before parsing
// so that a file of a million '[' costs nothing.
int jsonDepth(const std::string& text, int stopAt) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"')
      inString = true;
    else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // Stops at the first level past the limit, so the result is at most stopAt + 1. The caller
      // needs only to know that the limit was passed.
      if (deepest > stopAt) return deepest;
    } else if (c == ']' || c == '}')
      --depth;
  }
  return deepest;
}

std::string parseErrorText(const json::parse_error& e, const std::string& text) {
  // Line and column of the byte where the parser stopped.
  size_t byte = e.byte > 0 ? e.byte - 1 : 0;
  // An error at the end of the input can point past the last byte, and the loop below must not
  // index there.
  byte = std::min(byte, text.size());
  size_t line = 1, col = 1;
  for (size_t i = 0; i < byte; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  std::string what = e.what();
  // Keep nlohmann's explanation, drop its prefix with its own position.
  size_t colon = what.find(": ", what.find("parse error"));
  // The search starts at "parse error" so that an earlier colon can't match. If the text lacks the
  // expected shape, the whole message is kept.
  std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
  return "JSON error at line " + std::to_string(line) + ", column " + std::to_string(col) +
         " (byte " + std::to_string(byte) + "): " + reason;
}

// State of one whole read. The top-level Reader and the Readers of nested files hold a reference
// to the same object, so the counts add up over all files together, and splitting a graph into
// several files does not raise a limit.
struct Shared {
  size_t nodes = 0;
  size_t includes = 0;
  size_t keyframes = 0;
  std::vector<std::string> includeStack;           // full paths of the files being read
  std::vector<RefPtr<AnimationManager>> autoplay;  // nested graphs first
  int unknownKeyWarnings = 0;
};

// Keys accepted on a node of any type. Keep this in step with applyCommon and buildNode: a key
// that is read there but not listed here still works, yet draws an "unknown property" warning.
const std::set<std::string>& commonKeys() {
  static const std::set<std::string> keys = {
      "type",     "name",         "tag",   "position", "positionUnit",   "positionCorner",
      "anchor",   "ignoreAnchor", "size",  "sizeUnit", "scale",          "rotation",
      "visible",  "opacity",      "color", "z",        "cascadeOpacity", "cascadeColor",
      "children", "animations"};
  return keys;
}

// applyCommon casts the index from getEnum straight to these enums, so the order of the values
// must match the order of the name lists there.
enum class PosUnit { Points, Percent };
enum class Corner { BottomLeft, BottomRight, TopLeft, TopRight };

// How a node's coordinates become points measured from the parent's bottom left. It is kept after
// the node is placed because position keyframes of the same node go through the same rule.
struct PositionRule {
  PosUnit unit = PosUnit::Points;
  Corner corner = Corner::BottomLeft;
  Size parent;
  // Percent is resolved first, then the corner flips the axis, so an offset points inward from the
  // chosen corner. In a 400 x 200 parent, [25, 10] percent from topRight becomes (100, 20), then
  // (400 - 100, 200 - 20) = (300, 180).
  Vec2 resolve(const Vec2& v) const {
    Vec2 p = v;
    if (unit == PosUnit::Percent) {
      p.x = v.x / 100.0f * parent.width;
      p.y = v.y / 100.0f * parent.height;
    }
    if (corner == Corner::BottomRight || corner == Corner::TopRight) p.x = parent.width - p.x;
    if (corner == Corner::TopLeft || corner == Corner::TopRight) p.y = parent.height - p.y;
    return p;
  }
};

// Reads one file into one node tree and one AnimationManager. The members gather sequences, base
// values and the current path during a single read(), so each file gets its own Reader; what must
// outlast a file is in Shared.
class Reader : public BuildContext {
 public:
  Reader(Shared& shared, std::string name, int includeDepth)
      : shared_(shared), name_(std::move(name)), includeDepth_(includeDepth) {}

  // Builds the whole file; throws GraphFault.
  NodeGraphResult read(const std::string& text, const Size& rootParentSize) {
    // Text handed over as a string has not passed the size check in readGraphFile, so the limit is
    // tested here as well.
    if (text.size() > NodeGraphLimits::kMaxFileBytes)
      throw GraphFault{"file too large (" + std::to_string(text.size()) + " bytes, at most " +
                       std::to_string(NodeGraphLimits::kMaxFileBytes) + ")"};
    if (jsonDepth(text, NodeGraphLimits::kMaxJsonDepth) > NodeGraphLimits::kMaxJsonDepth)
      throw GraphFault{"JSON nested deeper than " + std::to_string(NodeGraphLimits::kMaxJsonDepth) +
                       " levels"};
    json doc;
    try {
      doc = json::parse(text);
    } catch (const json::parse_error& e) {
      throw GraphFault{parseErrorText(e, text)};
    }
    if (!doc.is_object())
      throw GraphFault{std::string("the file must hold a JSON object, not ") + typeOf(doc)};
    // path_ holds the segments that where() joins for messages. It is pushed and popped by hand; a
    // fault skips the pop, which is harmless because the Reader is then given up.
    path_.push_back("top level");
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      static const std::set<std::string> top = {"format", "version",   "spriteSheets",
                                                "root",   "sequences", "autoplay"};
      if (!top.count(it.key())) unknownKey(it.key());
    }
    if (has(doc, "format") && getString(doc, "format") != "node-graph")
      fail("'format' must be \"node-graph\"");
    // Files without a 'version' count as the current one.
    int version = getInt(doc, "version", kFormatVersion);
    if (version < 1 || version > kFormatVersion)
      fail("version " + std::to_string(version) + " is not supported (this reader reads 1)");
    if (has(doc, "spriteSheets")) {
      const json& sheets = doc["spriteSheets"];
      if (!sheets.is_array())
        fail(std::string("'spriteSheets' must be an array, not ") + typeOf(sheets));
      for (const json& s : sheets) {
        if (!s.is_string()) fail("'spriteSheets' must list file names (strings)");
        loadSheet(s.get<std::string>());
      }
    }
    // Sequences come before the nodes because readAnimations looks each one up by name and adds
    // tracks to it.
    readSequences(doc);
    if (!has(doc, "root")) fail("no 'root' node");
    path_.pop_back();

    manager_ = RefPtr<AnimationManager>(AnimationManager::create());
    path_.push_back("root");
    // Depth starts at 1 in each file. The include limit bounds how far files can stack on top of
    // that.
    RefPtr<Node> root = buildNode(doc["root"], rootParentSize, 1);
    path_.pop_back();

    manager_->attachToRoot(root.get());
    // Moves the sequences out only now, when the tree is built and no more tracks can be added.
    // sequences_ must not be used after this.
    for (auto& seq : sequences_) manager_->addSequence(std::move(seq));
    for (const auto& b : bases_) manager_->setBaseValue(b.node, b.property, b.value);
    manager_->setAutoPlaySequenceName(autoplay_);
    // Nested files are read inside buildNode, so their managers are already in the list and this
    // one lands after them. A manager with no autoplay name is listed too; runRead passes over it.
    shared_.autoplay.push_back(manager_);
    return NodeGraphResult{root, manager_};
  }

  // ---- BuildContext ----
  std::string where() const override {
    std::string p;
    for (const auto& seg : path_) {
      if (!p.empty() && seg[0] != '[') p += "/";
      p += seg;
    }
    std::string r = p;
    if (!currentType_.empty()) {
      r += " (" + currentType_;
      if (currentTag_ != kNodeTagInvalid) r += ", tag " + std::to_string(currentTag_);
      r += ")";
    }
    return r;
  }

  void warn(const std::string& what) override {
    ENGINE_LOGW("node graph '%s': %s: %s", name_.c_str(), where().c_str(), what.c_str());
  }

  // Entry point for node builders that make nodes from their own JSON. buildNode overwrites the
  // current type and tag, so they are saved and put back; later messages of the container then
  // name the container and not its child. The depth continues from the node being built, so such
  // children count towards the nesting limit.
  RefPtr<Node> buildChild(const json& obj, const Size& parentSize,
                          const std::string& segment) override {
    path_.push_back(segment);
    NodeState saved{currentType_, currentTag_};
    RefPtr<Node> n = buildNode(obj, parentSize, depth_ + 1);
    currentType_ = saved.type;
    currentTag_ = saved.tag;
    path_.pop_back();
    return n;
  }

  const std::string& fileName() const override { return name_; }

 private:
  struct NodeState {
    std::string type;
    int tag;
  };
  // Value of a property before any sequence has touched it, handed to the manager at the end of
  // read().
  struct Base {
    Node* node;
    TimelineProperty property;
    TimelineValue value;
  };

  void unknownKey(const std::string& key) {
    // A key that starts with an underscore is the format's way to write a comment, so it is
    // neither warned about nor counted.
    if (!key.empty() && key[0] == '_') return;  // comments
    // The counter is shared by nested files, so the limit holds for the whole read: old values 0
    // to 7 log a warning and later ones are dropped.
    if (shared_.unknownKeyWarnings++ >= kMaxUnknownKeyWarnings) return;
    warn("unknown property " + inQuotes(key) + " ignored");
  }

  // Fills sequences_ with names, durations and callbacks but no tracks; those are added when the
  // nodes are read. Any invalid entry is a fault that ends the file.
  void readSequences(const json& doc) {
    if (has(doc, "sequences")) {
      const json& seqs = doc["sequences"];
      if (!seqs.is_array()) fail(std::string("'sequences' must be an array, not ") + typeOf(seqs));
      for (size_t i = 0; i < seqs.size(); ++i) {
        path_.push_back("sequences[" + std::to_string(i) + "]");
        const json& s = seqs[i];
        if (!s.is_object()) fail(std::string("a sequence must be an object, not ") + typeOf(s));
        for (auto it = s.begin(); it != s.end(); ++it) {
          static const std::set<std::string> keys = {"name", "duration", "next", "callbacks"};
          if (!keys.count(it.key())) unknownKey(it.key());
        }
        TimelineSequence seq;
        seq.name = getString(s, "name");
        if (seq.name.empty()) fail("a sequence needs a 'name'");
        // 'next', 'autoplay' and 'animations' all refer to sequences by name, so a name must be
        // unique within the file.
        for (const auto& other : sequences_)
          if (other.name == seq.name) fail("two sequences are named " + inQuotes(seq.name));
        if (!has(s, "duration")) fail("sequence " + inQuotes(seq.name) + " needs a 'duration'");
        seq.duration = getFloat(s, "duration", 0);
        // Accepts 0 to 1,000,000. The negated comparison would also refuse a NaN, for which
        // seq.duration < 0 is false.
        if (!(seq.duration >= 0) || seq.duration > 1e6f)
          fail("'duration' must be 0 or more seconds");
        seq.next = getString(s, "next");
        if (has(s, "callbacks")) {
          const json& cbs = s["callbacks"];
          if (!cbs.is_array()) fail("'callbacks' must be an array");
          for (const json& c : cbs) {
            if (!c.is_object()) fail("a callback keyframe must be an object");
            TimelineCallback cb;
            cb.time = getFloat(c, "time", 0);
            if (!(cb.time >= 0)) fail("a callback's 'time' must be 0 or more");
            cb.name = getString(c, "name");
            if (cb.name.empty()) fail("a callback keyframe needs a 'name'");
            // Callbacks draw on the same total as the keyframes of tracks.
            countKeyframe();
            seq.callbacks.push_back(std::move(cb));
          }
        }
        sequences_.push_back(std::move(seq));
        path_.pop_back();
      }
    }
    // Checked after the whole list is read so that a sequence may chain to one further down, or to
    // itself.
    for (const auto& seq : sequences_) {
      if (!seq.next.empty() && !findSeq(seq.next))
        fail("sequence " + inQuotes(seq.name) + " chains to unknown sequence " +
             inQuotes(seq.next));
    }
    // An absent or empty name means that nothing starts by itself.
    autoplay_ = getString(doc, "autoplay");
    if (!autoplay_.empty() && !findSeq(autoplay_))
      fail("'autoplay' names unknown sequence " + inQuotes(autoplay_));
  }

  // Returns a pointer into sequences_, which is valid only while the vector doesn't grow. That
  // holds during node building, since the entries are added beforehand in readSequences. Gives
  // nullptr for an unknown name.
  TimelineSequence* findSeq(const std::string& name) {
    for (auto& s : sequences_)
      if (s.name == name) return &s;
    return nullptr;
  }

  // Throws with the limit flag set, so buildNested passes the fault on and the whole read ends
  // instead of putting an empty node in place of one file.
  void countKeyframe() {
    if (++shared_.keyframes > NodeGraphLimits::kMaxKeyframes)
      throw GraphFault{"more than " + std::to_string(NodeGraphLimits::kMaxKeyframes) + " keyframes",
                       true};
  }

  // Builds a node and everything below it in a fixed order: the type's builder, the common
  // properties, the children, then the animations. Children need the node's final size, and the
  // animations need its final property values as base values.
  RefPtr<Node> buildNode(const json& obj, const Size& parentSize, int depth) {
    // Cleared first so that a fault found before the type is known isn't blamed on the node read
    // previously.
    currentType_.clear();
    currentTag_ = kNodeTagInvalid;
    if (!obj.is_object()) fail(std::string("a node must be a JSON object, not ") + typeOf(obj));
    if (depth > NodeGraphLimits::kMaxNodeDepth)
      fail("nodes nested deeper than " + std::to_string(NodeGraphLimits::kMaxNodeDepth) +
           " levels");
    // Counts nodes over all files of the read. Unlike the depth check above, which uses fail(),
    // this one is marked as a limit and isn't replaced by an empty node.
    if (++shared_.nodes > NodeGraphLimits::kMaxNodes)
      throw GraphFault{
          where() + ": more than " + std::to_string(NodeGraphLimits::kMaxNodes) + " nodes", true};
    int savedDepth = depth_;
    // buildChild reads depth_ when the type's builder calls back, so it must hold this node's
    // depth before build() runs. The old value is put back at the end.
    depth_ = depth;
    if (!has(obj, "type")) fail("a node needs a 'type'");
    std::string type = getString(obj, "type");
    // Set before the tag is read, so a bad 'tag' is reported together with the node's type.
    currentType_ = type;
    currentTag_ = getInt(obj, "tag", kNodeTagInvalid);

    RefPtr<Node> node;
    const NodeType* t = nullptr;
    // 'graph' has no entry of its own to look up: t stays null, and the key check below uses that
    // to accept 'file'.
    if (type == "graph") {
      node = buildNested(obj, parentSize);
    } else {
      t = findNodeType(type);
      if (!t) {
        std::string known;
        for (const auto& n : nodeTypeNames()) known += (known.empty() ? "" : ", ") + n;
        fail("unknown node type " + inQuotes(type) + " (known: " + known + ", graph)");
      }
      node = t->build(*this, obj, parentSize);
      // The builder may have built nodes of its own (a container).
      currentType_ = type;
      currentTag_ = getInt(obj, "tag", kNodeTagInvalid);
    }
    // A key is known if it is common to all nodes or listed by the node's type. Others draw only a
    // warning, and the node is still built.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      const std::string& k = it.key();
      bool known = commonKeys().count(k) > 0 || (!t && k == "file");
      if (t)
        for (const char* x : t->keys) known = known || k == x;
      if (!known) unknownKey(k);
    }

    // For a 'graph' node this works on the root of the nested file, so properties given here
    // replace those the nested file set, and those not given stay as they were.
    PositionRule rule = applyCommon(node.get(), obj, parentSize);
    NodeState me{currentType_, currentTag_};

    if (has(obj, "children")) {
      const json& children = obj["children"];
      if (!children.is_array())
        fail(std::string("'children' must be an array, not ") + typeOf(children));
      // Measured after applyCommon, because 'size' may have changed the area on which the
      // children's percentages are based.
      Size mySize = childAreaOf(node.get());
      for (size_t i = 0; i < children.size(); ++i) {
        path_.push_back("children[" + std::to_string(i) + "]");
        RefPtr<Node> child = buildNode(children[i], mySize, depth + 1);
        // The child's own buildNode call has already applied 'z' and 'tag', so they are read back
        // from the node and not from the JSON.
        node->addChild(child.get(), child->getZOrder(), child->getTag());
        path_.pop_back();
        // The child's buildNode left its own type and tag behind; faults in the animations below
        // must name this node.
        currentType_ = me.type;
        currentTag_ = me.tag;
      }
    }
    if (has(obj, "animations")) readAnimations(node.get(), obj, rule);
    depth_ = savedDepth;
    return node;
  }

  // A nested graph file in place of this node. Faults inside it leave an
  // empty node here (logged); hitting a limit of the whole read does not.
  RefPtr<Node> buildNested(const json& obj, const Size& parentSize) {
    std::string file = getString(obj, "file");
    if (file.empty()) fail("a 'graph' node needs a 'file'");
    // Logs the reason and yields an empty node with the requested size, so children listed beside
    // 'file' still have an area to refer to. Position, name and the rest follow in applyCommon.
    auto placeholder = [&](const std::string& why) {
      warn("nested graph " + inQuotes(file) + ": " + why + "; an empty node takes its place");
      RefPtr<Node> n(Node::create());
      n->setContentSize(getNodeSize(obj, parentSize, Size()));
      return n;
    };
    std::string full = FileUtils::instance().fullPathForFilename(file);
    auto& stack = shared_.includeStack;
    // Only files still being read are on the stack, so the same file may appear twice side by
    // side, while a file that leads back to itself is stopped. Full paths are compared, so two
    // spellings that resolve to the same path match.
    if (std::find(stack.begin(), stack.end(), full) != stack.end()) {
      std::string chain;
      for (const auto& s : stack) chain += s + " -> ";
      return placeholder("includes itself (" + chain + full + ")");
    }
    // The top file has include depth 0. If the limit were 3, a Reader at depth 3 would get a
    // placeholder for each graph it tries to nest.
    if (includeDepth_ + 1 > NodeGraphLimits::kMaxIncludeDepth)
      return placeholder("nested more than " + std::to_string(NodeGraphLimits::kMaxIncludeDepth) +
                         " graph files deep");
    // Counted after the cheap checks, so refused cycles and too deep includes don't use up the
    // total.
    if (++shared_.includes > NodeGraphLimits::kMaxIncludes)
      throw GraphFault{where() + ": more than " + std::to_string(NodeGraphLimits::kMaxIncludes) +
                           " nested graph files",
                       true};
    std::string text, error;
    if (!readGraphFile(file, text, error)) return placeholder(error);
    // Each push has a pop on both ways out below, because after a placeholder the read goes on and
    // a stale entry would look like a cycle.
    stack.push_back(full);
    Reader inner(shared_, file, includeDepth_ + 1);
    NodeGraphResult r;
    try {
      // The nested root gets the size of this node's parent, so its percentages come out as if it
      // were written here directly.
      r = inner.read(text, parentSize);
    } catch (const GraphFault& f) {
      stack.pop_back();
      // Limits end the whole read, so they travel through every open file up to runRead; other
      // faults cost only this nested file.
      if (f.limit) throw;
      return placeholder(f.message);
    }
    stack.pop_back();
    return r.root;
  }

  // Touches only properties whose key is present, so whatever the type's builder set stays in
  // force otherwise. Returns the position rule for use by the keyframes.
  PositionRule applyCommon(Node* node, const json& obj, const Size& parentSize) {
    if (has(obj, "name")) node->setName(getString(obj, "name"));
    if (has(obj, "tag")) node->setTag(getInt(obj, "tag", kNodeTagInvalid));
    if (has(obj, "size")) node->setContentSize(getNodeSize(obj, parentSize, Size()));
    if (has(obj, "anchor")) node->setAnchorPoint(getVec2(obj, "anchor", Vec2()));
    if (has(obj, "ignoreAnchor"))
      node->ignoreAnchorPointForPosition(getBool(obj, "ignoreAnchor", false));
    PositionRule rule;
    rule.parent = parentSize;
    rule.unit = static_cast<PosUnit>(getEnum(obj, "positionUnit", {"points", "percent"}, 0));
    rule.corner = static_cast<Corner>(
        getEnum(obj, "positionCorner", {"bottomLeft", "bottomRight", "topLeft", "topRight"}, 0));
    if (has(obj, "position")) node->setPosition(rule.resolve(getVec2(obj, "position", Vec2())));
    if (has(obj, "scale")) {
      Vec2 s = toScale(obj["scale"], "scale");
      node->setScale(s.x, s.y);
    }
    if (has(obj, "rotation")) node->setRotation(getFloat(obj, "rotation", 0));
    if (has(obj, "visible")) node->setVisible(getBool(obj, "visible", true));
    if (has(obj, "opacity")) node->setOpacity(getOpacity(obj, "opacity", 255));
    if (has(obj, "color")) node->setColor(getColor(obj, "color", Color3B()));
    if (has(obj, "z")) node->setZOrder(getInt(obj, "z", 0));
    if (has(obj, "cascadeOpacity"))
      node->setCascadeOpacityEnabled(getBool(obj, "cascadeOpacity", false));
    if (has(obj, "cascadeColor")) node->setCascadeColorEnabled(getBool(obj, "cascadeColor", false));
    return rule;
  }

  // One number scales both axes alike: 2 gives (2, 2).
  Vec2 toScale(const json& v, const char* key) const {
    if (v.is_number()) {
      float s = toFloat(v, key);
      return Vec2(s, s);
    }
    if (v.is_array()) return toVec2(v, key);
    fail(std::string("'") + key + "' must be a number or [x, y], not " + typeOf(v));
  }

  // Turns a keyframe's JSON into the fields a track of that property uses: x alone, x and y, x, y
  // and z, or the frame name. The checks match the node's own properties, so a keyframe can't hold
  // a type or range that the property refuses.
  TimelineValue keyValue(TimelineProperty p, const json& v, const PositionRule& rule) const {
    TimelineValue out;
    switch (p) {
      case TimelineProperty::Position: {
        // Same unit and corner as the node's 'position', resolved once against the parent size
        // known at load time.
        Vec2 pos = rule.resolve(toVec2(v, "value"));
        out.x = pos.x;
        out.y = pos.y;
        break;
      }
      case TimelineProperty::Scale: {
        Vec2 s = toScale(v, "value");
        out.x = s.x;
        out.y = s.y;
        break;
      }
      case TimelineProperty::Rotation:
        out.x = toFloat(v, "value");
        break;
      case TimelineProperty::Opacity:
        out.x = toFloat(v, "value");
        // The value stays a float here, while getOpacity rounds to a whole number.
        if (!(out.x >= 0 && out.x <= 255)) fail("an opacity keyframe must be 0..255");
        break;
      case TimelineProperty::Visible:
        if (!v.is_boolean())
          fail(std::string("a visible keyframe must be true or false, not ") + typeOf(v));
        out.x = v.get<bool>() ? 1.0f : 0.0f;
        break;
      case TimelineProperty::Color: {
        Color3B c = toColor(v, "value");
        out.x = c.r;
        out.y = c.g;
        out.z = c.b;
        break;
      }
      case TimelineProperty::SpriteFrame:
        if (!v.is_string())
          fail(std::string("a spriteFrame keyframe must be a frame name, not ") + typeOf(v));
        out.frame = v.get<std::string>();
        break;
    }
    return out;
  }

  // Layout is sequence name, then property name, then an array of keyframes. Each property becomes
  // one track of the named sequence. It runs after applyCommon, so the base values taken here are
  // those the file gave the node.
  void readAnimations(Node* node, const json& obj, const PositionRule& rule) {
    const json& anims = obj["animations"];
    if (!anims.is_object())
      fail(std::string("'animations' must be an object, not ") + typeOf(anims));
    for (auto it = anims.begin(); it != anims.end(); ++it) {
      TimelineSequence* seq = findSeq(it.key());
      if (!seq) fail("animations for unknown sequence " + inQuotes(it.key()));
      const json& props = it.value();
      if (!props.is_object()) fail("animations of " + inQuotes(it.key()) + " must be an object");
      for (auto p = props.begin(); p != props.end(); ++p) {
        TimelineTrack track;
        track.node = node;
        if (!timelinePropertyFromName(p.key(), track.property))
          fail("cannot animate " + inQuotes(p.key()) +
               " (position, scale, rotation, opacity, visible, color, spriteFrame)");
        const json& keys = p.value();
        if (!keys.is_array() || keys.empty())
          fail("keyframes of " + inQuotes(p.key()) + " must be a non-empty array");
        for (const json& k : keys) {
          if (!k.is_object()) fail("a keyframe must be an object");
          countKeyframe();
          TimelineKeyframe kf;
          if (!has(k, "time") || !has(k, "value")) fail("a keyframe needs 'time' and 'value'");
          kf.time = getFloat(k, "time", 0);
          if (!(kf.time >= 0)) fail("a keyframe's 'time' must be 0 or more");
          kf.value = keyValue(track.property, k["value"], rule);
          std::string easing = getString(k, "easing", "linear");
          if (!TimelineEasing::fromName(easing, kf.easing))
            fail("unknown easing " + inQuotes(easing));
          // 'rate' and 'period' fill the same easing parameter; if both are present, 'period' wins
          // because it is read last.
          if (has(k, "rate")) kf.easing.param = getFloat(k, "rate", 0);
          if (has(k, "period")) kf.easing.param = getFloat(k, "period", 0);
          track.keys.push_back(std::move(kf));
        }
        // What the property is when no sequence sets it.
        TimelineValue base = AnimationManager::currentValue(node, track.property);
        // The frame name is taken from the node's own JSON, and is empty if the node has no
        // 'frame'.
        if (track.property == TimelineProperty::SpriteFrame) base.frame = getString(obj, "frame");
        // A node animated in several sequences reaches this point once for each of them, but one
        // base value per node and property is enough.
        bool seen = false;
        for (const auto& b : bases_)
          seen = seen || (b.node == node && b.property == track.property);
        if (!seen) bases_.push_back({node, track.property, base});
        seq->tracks.push_back(std::move(track));
      }
    }
  }

  Shared& shared_;
  std::string name_;
  int includeDepth_;
  int depth_ = 0;
  std::vector<std::string> path_;
  std::string currentType_;
  int currentTag_ = kNodeTagInvalid;
  std::vector<TimelineSequence> sequences_;
  std::vector<Base> bases_;
  std::string autoplay_;
  RefPtr<AnimationManager> manager_;

 public:
  // Whole-file read with the byte limit checked before reading; only
  // regular files (a device would never end).
  static bool readGraphFile(const std::string& name, std::string& text, std::string& error) {
    std::string full = FileUtils::instance().fullPathForFilename(name);
    std::error_code ec;
    // The error_code overloads report problems through ec or the result, so a missing or
    // unreadable path raises no exception.
    if (!std::filesystem::is_regular_file(full, ec)) {
      error = "cannot read the file (not found)";
      return false;
    }
    auto size = std::filesystem::file_size(full, ec);
    if (ec) {
      error = "cannot read the file (" + ec.message() + ")";
      return false;
    }
    if (size > NodeGraphLimits::kMaxFileBytes) {
      error = "file too large (" + std::to_string(size) + " bytes, at most " +
              std::to_string(NodeGraphLimits::kMaxFileBytes) + ")";
      return false;
    }
    std::vector<uint8_t> data;
    if (!FileUtils::instance().getFileData(full, data)) {
      error = "cannot read the file";
      return false;
    }
    text.assign(data.begin(), data.end());
    return true;
  }
};

}  // namespace

// ---- BuildContext typed reads ----

void BuildContext::fail(const std::string& what) const { throw GraphFault{where() + ": " + what}; }

// A key whose value is null counts as present. {"name": null} therefore fails in getString with
// "not null" and doesn't fall back to the default. Callers also use this before operator[], which
// on a const object requires the key to exist.
bool BuildContext::has(const json& o, const char* key) const {
  return o.is_object() && o.find(key) != o.end();
}

// As in the other getters, the default stands in only for a missing key; a value of the wrong type
// is a fault.
std::string BuildContext::getString(const json& o, const char* key, const std::string& def) const {
  auto it = o.find(key);
  if (it == o.end()) return def;
  if (!it->is_string()) fail(std::string("'") + key + "' must be a string, not " + typeOf(*it));
  return it->get<std::string>();
}

float BuildContext::toFloat(const json& v, const char* key) const {
  if (!v.is_number()) fail(std::string("'") + key + "' must be a number, not " + typeOf(v));
  double d = v.get<double>();
  // Checked as a double before narrowing, so the result is finite and within plus or minus 1e9.
  if (!std::isfinite(d) || std::fabs(d) > 1e9) fail(std::string("'") + key + "' is out of range");
  return static_cast<float>(d);
}

float BuildContext::getFloat(const json& o, const char* key, float def) const {
  auto it = o.find(key);
  if (it == o.end()) return def;
  return toFloat(*it, key);
}

// Accepts integers that fit an int, and floats without a fraction: 3.0 gives 3, while 3.5 is a
// fault.
int BuildContext::getInt(const json& o, const char* key, int def) const {
  auto it = o.find(key);
  if (it == o.end()) return def;
  const json& v = *it;
  if (v.is_number_integer()) {
    // The parser stores non-negative integers as unsigned. They are compared as uint64_t, since a
    // huge one read as signed could turn negative and slip under the upper bound.
    if (v.is_number_unsigned()) {
      auto u = v.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int>::max()))
        fail(std::string("'") + key + "' is out of range");
      return static_cast<int>(u);
    }
    auto i = v.get<int64_t>();
    if (i > std::numeric_limits<int>::max() || i < std::numeric_limits<int>::min())
      fail(std::string("'") + key + "' is out of range");
    return static_cast<int>(i);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // The bound of 2e9 lies below the largest 32-bit int, 2147483647, so the cast can't overflow.
    if (d == std::floor(d) && std::fabs(d) < 2e9) return static_cast<int>(d);
  }
  fail(std::string("'") + key + "' must be an integer, not " + typeOf(v));
}

bool BuildContext::getBool(const json& o, const char* key, bool def) const {
  auto it = o.find(key);
  if (it == o.end()) return def;
  if (!it->is_boolean())
    fail(std::string("'") + key + "' must be true or false, not " + typeOf(*it));
  return it->get<bool>();
}

Vec2 BuildContext::toVec2(const json& v, const char* key) const {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    fail(std::string("'") + key + "' must be an array of two numbers");
  return Vec2(toFloat(v[0], key), toFloat(v[1], key));
}

Vec2 BuildContext::getVec2(const json& o, const char* key, const Vec2& def) const {
  auto it = o.find(key);
  if (it == o.end()) return def;
  return toVec2(*it, key);
}

Size BuildContext::getSize(const json& o, const char* key, const Size& def) const {
  auto it = o.find(key);
  if (it == o.end()) return def;
  Vec2 v = toVec2(*it, key);
  if (v.x < 0 || v.y < 0) fail(std::string("'") + key + "' must not be negative");
  return Size(v.x, v.y);
}

// Takes [r, g, b] with channels 0 to 255, fractions rounded to the nearest, or "#rrggbb" in either
// case. Anything else is a fault.
Color3B BuildContext::toColor(const json& v, const char* key) const {
  auto channel = [&](const json& c) -> uint8_t {
    if (!c.is_number_integer() && !c.is_number_float())
      fail(std::string("'") + key + "' channels must be numbers");
    double d = c.get<double>();
    if (!(d >= 0 && d <= 255)) fail(std::string("'") + key + "' channels must be 0..255");
    return static_cast<uint8_t>(std::lround(d));
  };
  if (v.is_array() && v.size() == 3) return Color3B(channel(v[0]), channel(v[1]), channel(v[2]));
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    // Length and digits are checked first, so stoul can neither throw nor exceed 24 bits.
    if (s.size() == 7 && s[0] == '#' &&
        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      // "#ff8000" becomes 0xff8000. Shifting by 16 leaves 255, shifting by 8 and cutting to one
      // byte leaves 0x80 = 128, and the lowest byte is 0.
      unsigned long rgb = std::stoul(s.substr(1), nullptr, 16);
      return Color3B(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                     static_cast<uint8_t>(rgb));
    }
  }
  fail(std::string("'") + key + "' must be [r, g, b] or \"#rrggbb\"");
}

Color3B BuildContext::getColor(const json& o, const char* key, const Color3B& def) const {
  auto it = o.find(key);
  if (it == o.end()) return def;
  return toColor(*it, key);
}

uint8_t BuildContext::getOpacity(const json& o, const char* key, uint8_t def) const {
  auto it = o.find(key);
  if (it == o.end()) return def;
  float f = toFloat(*it, key);
  if (!(f >= 0 && f <= 255)) fail(std::string("'") + key + "' must be 0..255");
  // Rounds to the nearest: 127.5 gives 128.
  return static_cast<uint8_t>(std::lround(f));
}

// 'sizeUnit' applies only to a size written in the file; the default is returned as it is, in
// points. With percent, [50, 25] in a 400 x 200 parent gives 200 x 50.
Size BuildContext::getNodeSize(const json& o, const Size& parentSize, const Size& def) const {
  Size s = getSize(o, "size", def);
  if (!has(o, "size")) return s;
  if (getEnum(o, "sizeUnit", {"points", "percent"}, 0) == 1) {
    s.width = s.width / 100.0f * parentSize.width;
    s.height = s.height / 100.0f * parentSize.height;
  }
  return s;
}

// Returns the position of the value in names, so callers rely on the order of the list they pass.
// An unlisted value is a fault that shows the allowed ones.
int BuildContext::getEnum(const json& o, const char* key, const std::vector<const char*>& names,
                          int def) const {
  if (!has(o, key)) return def;
  std::string v = getString(o, key);
  for (size_t i = 0; i < names.size(); ++i)
    if (v == names[i]) return static_cast<int>(i);
  std::string list;
  for (const char* n : names) list += (list.empty() ? "\"" : ", \"") + std::string(n) + "\"";
  fail(std::string("'") + key + "' must be one of " + list + ", not " + inQuotes(v));
}

// Looks for a loaded sprite frame first and only then for an image file, which it wraps in a frame
// covering the whole texture. A frame therefore hides a file of the same name. An empty name gives
// nullptr silently; a name that can't be found gives nullptr with a warning, so callers must
// handle null.
SpriteFrame* BuildContext::pictureFrame(const std::string& name, const char* role) {
  if (name.empty()) return nullptr;
  if (SpriteFrame* f = SpriteFrameCache::instance().findSpriteFrame(name)) return f;
  if (FileUtils::instance().isFileExist(name)) {
    if (Texture2D* t = TextureCache::instance().addImage(name)) {
      return SpriteFrame::create(t, Rect(0, 0, t->contentSize().width, t->contentSize().height));
    }
  }
  warn(std::string(role) + " picture " + inQuotes(name) +
       " not found (neither a sprite frame nor an image file)");
  return nullptr;
}

// A sheet that fails to load is only a warning; the rest of the graph is still read.
void BuildContext::loadSheet(const std::string& plist) {
  if (plist.empty()) return;
  if (!SpriteFrameCache::instance().addSpriteFramesWithFile(plist))
    warn("sprite sheet " + inQuotes(plist) + " could not be loaded");
}

}  // namespace graph_detail

// ---- the public reader ----

NodeGraphReader::NodeGraphReader() : rootParentSize_(Director::instance().getWinSize()) {}

namespace {
// Common path of both public reads: a null text means that name is a file to load, otherwise name
// serves for messages and cycle checks. Faults are logged and give an empty result, so no partly
// built tree reaches the caller.
NodeGraphResult runRead(const std::string& name, const std::string* text, const Size& parent) {
  using namespace graph_detail;
  Shared shared;
  NodeGraphResult result;
  try {
    std::string fileText;
    if (!text) {
      std::string error;
      if (!Reader::readGraphFile(name, fileText, error)) throw GraphFault{error};
      text = &fileText;
      shared.includeStack.push_back(FileUtils::instance().fullPathForFilename(name));
    } else {
      // The given name goes on the stack too, so a nested graph that resolves to the same path is
      // treated as including itself.
      shared.includeStack.push_back(FileUtils::instance().fullPathForFilename(name));
    }
    Reader reader(shared, name, 0);
    result = reader.read(*text, parent);
  } catch (const GraphFault& f) {
    ENGINE_LOGE("node graph '%s': %s", name.c_str(), f.message.c_str());
    return {};
  } catch (const std::exception& e) {
    // Nothing below should throw anything else; a file still must not crash us.
    ENGINE_LOGE("node graph '%s': %s", name.c_str(), e.what());
    return {};
  }
  // Started only once the whole tree stands, nested graphs first.
  for (auto& m : shared.autoplay) {
    const std::string& seq = m->getAutoPlaySequenceName();
    if (!seq.empty()) m->runAnimationsForSequenceNamed(seq);
  }
  return result;
}
}  // namespace

NodeGraphResult NodeGraphReader::readFile(const std::string& name) {
  return runRead(name, nullptr, rootParentSize_);
}

NodeGraphResult NodeGraphReader::readFromString(const std::string& json,
                                                const std::string& nameForLogs) {
  return runRead(nameForLogs, &json, rootParentSize_);
}

// Returns the bare root, or nullptr if the read failed. Callers who need the manager must use the
// full result instead.
Node* NodeGraphReader::loadRoot(const std::string& name) {
  NodeGraphResult r = load(name);
  if (!r.root) return nullptr;
  Node* root = r.root.get();
  // r gives up its reference when this function returns. The extra retain keeps the root alive
  // past that, and autorelease hands that reference to the pool, so the caller must retain the
  // node or add it to a parent to keep it.
  root->retain();
  root->autorelease();
  return root;
}

}  // namespace engine
