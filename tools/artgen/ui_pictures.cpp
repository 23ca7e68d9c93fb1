// The UI kit's picture kind: "ui", a stack of layers, each a region (shapes
// joined, others cut out) painted with a fill, an outline, a drop shadow, a
// bevel and a gloss. Panels, buttons, bars, badges and icons are all such
// stacks, described in tools/artgen/ui.json. Units are pixels from the
// picture's centre, y up, so sizes read as the screen shows them.
//
// prepareKitSource() turns ui.json's shorthands into plain descriptions first:
// palette names ("@gold"), shared parts (under the picture's layers, or over
// them with "partsOver"), and button states (pressed, disabled, locked) made
// from one description.
#include <cmath>
#include <memory>

#include "pictures.h"

namespace artgen {
namespace {

using nlohmann::json;

// Straight colour with alpha, parsed from "#rrggbb" or "#rrggbbaa".
struct Rgba {
  Rgb c;
  float a = 1;
};

// Tells the two forms apart by length: nine characters carry alpha, seven are opaque. A null value
// fails the first test, which is how a gradient lacking its second colour gets reported.
bool parseColour(const json& v, Rgba& out, std::string& error) {
  if (!v.is_string()) {
    error = "a colour must be a \"#rrggbb\" string";
    return false;
  }
  std::string s = v.get<std::string>();
  if (s.size() == 9 && s[0] == '#') {
    out.c = parseHex(s.substr(0, 7));
    out.a = static_cast<float>(std::strtol(s.substr(7).c_str(), nullptr, 16)) / 255.0f;
    return true;
  }
  if (s.size() != 7 || s[0] != '#') {
    error = "bad colour '" + s + "'";
    return false;
  }
  out.c = parseHex(s);
  out.a = 1;
  return true;
}

// A missing key gives `def`. A value that is present must be an array of two numbers, otherwise
// the json library throws instead of `error` being set.
V2 pair(const json& d, const char* key, V2 def) {
  if (!d.contains(key)) return def;
  const json& v = d[key];
  return {v.at(0).get<float>(), v.at(1).get<float>()};
}
float num(const json& d, const char* key, float def) {
  return d.contains(key) ? d[key].get<float>() : def;
}

struct Shape {
  enum Kind { Rect, Circle, Ring, Polygon, Star, Line, Arc, Gear } kind = Rect;
  V2 at;
  float rotate = 0;
  V2 half{10, 10};
  float round = 0, r = 10, width = 4, inner = 5, from = 0, to = 360, depth = 4;
  int teeth = 8;
  std::vector<V2> pts;

  // Signed distance in pixels, negative inside. The point is moved and turned into the shape's own
  // frame, the reverse of placing the shape, so the cases below work around the origin.
  float sd(V2 p) const {
    V2 q = rot(p - at, -rotate);
    switch (kind) {
      case Rect:
        // The corner radius is capped at the shorter half side: a 20 x 10 rect with round 50 gets
        // radius 5 and becomes a pill.
        return sdBox(q, {0, 0}, half, std::min(round, std::min(half.x, half.y)));
      case Circle:
        return sdCircle(q, {0, 0}, r);
      case Ring:
        // The band is centred on the radius: r 10 with width 4 covers 8 to 12 from the centre.
        return std::fabs(len(q) - r) - width / 2;
      case Polygon:
      case Star:
        return sdPolygon(q, pts) - round;
      case Line:
        return sdPolyline(q, pts) - width / 2;
      case Arc: {
        // Degrees counter-clockwise from +x, `from` to `to`.
        float a = std::atan2(q.y, q.x) * 180 / kPi;
        // The added 720 keeps fmod's argument positive so that arcs can pass through 0 degrees.
        // From 350 to 10 the span is 20, and a point at -5 degrees has rel 5, so it lies on the
        // arc.
        float span = std::fmod(to - from + 720.0f, 360.0f);
        float rel = std::fmod(a - from + 720.0f, 360.0f);
        if (rel <= span) return std::fabs(len(q) - r) - width / 2;
        // Outside the span the nearest part of the arc is one of its two ends, which gives round
        // caps of radius width / 2.
        V2 e0 = rot({r, 0}, from), e1 = rot({r, 0}, to);
        return std::min(len(q - e0), len(q - e1)) - width / 2;
      }
      case Gear: {
        float a = std::atan2(q.y, q.x);
        // Clamping the stretched cosine flattens the teeth: the tip is level where the cosine is
        // above about 0.27, the gap where it is below about -0.18, with a steep flank between.
        float wave = clamp01(std::cos(a * teeth) * 2.2f + 0.4f);
        return len(q) - (r + depth * wave);
      }
    }
    return 1e9f;
  }
};

// Fills `s` from one description, using defaults for absent keys. The limits on points and teeth
// are checked here because Shape::sd() runs for each sample and has no way to report an error.
bool makeShape(const json& d, Shape& s, std::string& error) {
  std::string k = d.value("shape", std::string("rect"));
  s.at = pair(d, "at", {0, 0});
  s.rotate = num(d, "rotate", 0);
  s.round = num(d, "round", 0);
  if (k == "rect") {
    s.kind = Shape::Rect;
    V2 size = pair(d, "size", {20, 20});
    s.half = {size.x / 2, size.y / 2};
  } else if (k == "circle") {
    s.kind = Shape::Circle;
    s.r = num(d, "r", 10);
  } else if (k == "ring") {
    s.kind = Shape::Ring;
    s.r = num(d, "r", 10);
    s.width = num(d, "width", 4);
  } else if (k == "polygon" || k == "line") {
    s.kind = k == "line" ? Shape::Line : Shape::Polygon;
    s.width = num(d, "width", 4);
    for (const auto& v : d.value("points", json::array()))
      s.pts.push_back({v.at(0).get<float>(), v.at(1).get<float>()});
    if (s.pts.size() < 2 || (s.kind == Shape::Polygon && s.pts.size() < 3)) {
      error = "a " + k + " needs more points";
      return false;
    }
  } else if (k == "star") {
    s.kind = Shape::Star;
    int points = d.value("points", 5);
    if (points < 2 || points > 64) {
      error = "a star needs 2 to 64 points";
      return false;
    }
    s.pts = starPolygon(points, num(d, "r", 10), num(d, "inner", 5), num(d, "start", 90));
  } else if (k == "arc") {
    s.kind = Shape::Arc;
    s.r = num(d, "r", 10);
    s.width = num(d, "width", 4);
    s.from = num(d, "from", 0);
    s.to = num(d, "to", 180);
  } else if (k == "gear") {
    s.kind = Shape::Gear;
    s.r = num(d, "r", 10);
    s.depth = num(d, "depth", 4);
    s.teeth = d.value("teeth", 8);
    if (s.teeth < 1 || s.teeth > 256) {
      error = "a gear needs 1 to 256 teeth";
      return false;
    }
  } else {
    error = "unknown shape '" + k + "'";
    return false;
  }
  return true;
}

// Shapes joined, minus the cut-outs; `grow` widens it (negative: inset).
struct Region {
  std::vector<Shape> shapes, minus;
  // `grow` is applied after the cut-outs, so widening a region also narrows its holes, and an
  // outline therefore runs round the holes as well. With no shapes the distance stays huge and
  // nothing is covered.
  float sd(V2 p, float grow = 0) const {
    float d = 1e9f;
    for (const Shape& s : shapes) d = std::min(d, s.sd(p));
    for (const Shape& s : minus) d = std::max(d, -s.sd(p));
    return d - grow;
  }
};

struct Paint {
  enum Kind { Solid, Vertical, Radial } kind = Solid;
  Rgba a, b;
  float y0 = 0, y1 = 0;  // vertical: colour a at y0 (top), b at y1 (bottom)
  V2 c;
  float r = 1;  // radial: a at the centre c, b at radius r
  Rgba at(V2 q) const {
    float t = 0;
    // From y0 = 40 to y1 = -40, a point at y = 20 gets t = 20 / 80 = 0.25. Equal ends would divide
    // by zero, so they give plain colour a.
    if (kind == Vertical) t = y0 == y1 ? 0 : clamp01((y0 - q.y) / (y0 - y1));
    if (kind == Radial) t = clamp01(len(q - c) / r);
    if (kind == Solid) return a;
    return {mix(a.c, b.c, t), mix(a.a, b.a, t)};
  }
};

// One step of the stack, in pixels. Bevel and gloss only tint the fill, so they do nothing without
// `fill`, while shadow and outline are drawn either way.
struct Layer {
  Region region;
  bool fill = false;
  Paint paint;
  float alpha = 1, soft = 0, grow = 0;
  Rgba outline;
  float outlinePx = 0;
  bool shadow = false;
  V2 shadowOffset{0, -4};
  float shadowBlur = 6, shadowAlpha = 0.4f;
  float bevelPx = 0;
  Rgba bevelLight, bevelDark;
  float glossAlpha = 0, glossInset = 4, glossFrom = 0;
};

// Turns one layer description into a Layer, stopping at the first error. `halfH` is half the
// picture's height, the default reach for gradients, so an unspecified vertical fill runs over the
// whole picture and not just over the shape.
bool makeLayer(const json& d, float halfH, Layer& l, std::string& error) {
  if (d.contains("shapes")) {
    for (const auto& s : d["shapes"]) {
      l.region.shapes.emplace_back();
      if (!makeShape(s, l.region.shapes.back(), error)) return false;
    }
  } else {
    // Without a `shapes` list the layer object is itself the single shape, so shape keys such as
    // `r` and `at` sit beside `fill` and `outline`.
    l.region.shapes.emplace_back();
    if (!makeShape(d, l.region.shapes.back(), error)) return false;
  }
  for (const auto& s : d.value("minus", json::array())) {
    l.region.minus.emplace_back();
    if (!makeShape(s, l.region.minus.back(), error)) return false;
  }
  l.alpha = num(d, "alpha", 1);
  l.soft = num(d, "soft", 0);
  l.grow = num(d, "grow", 0);
  if (d.contains("fill")) {
    l.fill = true;
    const json& f = d["fill"];
    if (f.is_string()) {
      if (!parseColour(f, l.paint.a, error)) return false;
    } else if (f.contains("top")) {
      l.paint.kind = Paint::Vertical;
      if (!parseColour(f["top"], l.paint.a, error) ||
          !parseColour(f.value("bottom", json()), l.paint.b, error))
        return false;
      V2 span = pair(f, "span", {halfH, -halfH});
      l.paint.y0 = span.x, l.paint.y1 = span.y;
    } else if (f.contains("inner")) {
      l.paint.kind = Paint::Radial;
      if (!parseColour(f["inner"], l.paint.a, error) ||
          !parseColour(f.value("outer", json()), l.paint.b, error))
        return false;
      l.paint.c = pair(f, "centre", {0, 0});
      l.paint.r = num(f, "r", halfH);
    } else {
      error = "a fill is a colour, {top, bottom} or {inner, outer}";
      return false;
    }
  }
  if (d.contains("outline")) {
    if (!parseColour(d["outline"], l.outline, error)) return false;
    l.outlinePx = num(d, "outlinePx", 3);
  }
  if (d.contains("shadow")) {
    const json& s = d["shadow"];
    l.shadow = true;
    l.shadowOffset = pair(s, "offset", l.shadowOffset);
    l.shadowBlur = num(s, "blur", l.shadowBlur);
    l.shadowAlpha = num(s, "alpha", l.shadowAlpha);
  }
  if (d.contains("bevel")) {
    const json& b = d["bevel"];
    l.bevelPx = num(b, "px", 4);
    // Both colours have defaults, so an empty `bevel` object is enough for a 4 pixel edge.
    if (!parseColour(b.value("light", json("#ffffff80")), l.bevelLight, error) ||
        !parseColour(b.value("dark", json("#00000060")), l.bevelDark, error))
      return false;
  }
  if (d.contains("gloss")) {
    const json& g = d["gloss"];
    l.glossAlpha = num(g, "alpha", 0.4f);
    l.glossInset = num(g, "inset", 4);
    l.glossFrom = num(g, "from", 0);
  }
  return true;
}

Px overStraight(Rgb c, float a, Px below) { return over(Px::of(c, clamp01(a)), below); }

// Coverage of a hard edge at distance d (pixels), or a soft one over `soft`.
float cover(float d, float soft) {
  // Half covered at the edge itself: soft 6 fades from full at 6 pixels inside to nothing at 6
  // outside.
  if (soft > 0) return 1 - smoothstep(-soft, soft, d);
  // A ramp one pixel wide: full at d = -0.5, half at 0, none at 0.5.
  return clamp01(0.5f - d);
}

// Paints one layer over `out`, from the bottom up: shadow, outline, then the fill with its bevel
// and gloss already mixed in. Changing that order would put the outline or shadow on top of the
// fill.
Px shadeLayer(const Layer& l, V2 q, Px out) {
  if (l.shadow) {
    // Moving the sample back by the offset moves the shadow forward by it. The outline's width is
    // added so that the shadow belongs to the outlined shape.
    float d = l.region.sd(q - l.shadowOffset, l.grow + l.outlinePx);
    float a = l.shadowAlpha * (1 - smoothstep(-l.shadowBlur * 0.5f, l.shadowBlur, d));
    out = overStraight({0, 0, 0}, a * l.alpha, out);
  }
  float d = l.region.sd(q, l.grow);
  // The outline is the whole region widened by outlinePx, not a hollow band: the fill then hides
  // its middle, and a translucent fill lets it show through. The + 1 leaves room for the half
  // pixel of edge ramp.
  if (l.outlinePx > 0 && d < l.outlinePx + 1)
    out = overStraight(l.outline.c, l.outline.a * l.alpha * cover(d - l.outlinePx, 0), out);
  if (!l.fill) return out;
  float cov = cover(d, l.soft);
  if (cov <= 0) return out;
  Rgba c = l.paint.at(q);
  Rgb col = c.c;
  if (l.bevelPx > 0 && d > -l.bevelPx) {
    // Facing up or down, from the region's slope: light above, dark below.
    float e = 0.5f;
    // Differences across one pixel give the direction in which the distance grows, which points
    // out of the shape. At a top edge that is up, so `up` is near 1; on vertical sides it is near
    // 0 and the bevel fades out.
    float ny = l.region.sd(q + V2{0, e}, l.grow) - l.region.sd(q - V2{0, e}, l.grow);
    float nx = l.region.sd(q + V2{e, 0}, l.grow) - l.region.sd(q - V2{e, 0}, l.grow);
    float n = std::sqrt(nx * nx + ny * ny);
    float up = n > 0 ? ny / n : 0;
    // With bevelPx 4 the tint is full down to 2.4 pixels inside the edge and gone at 4.
    float band = 1 - smoothstep(l.bevelPx * 0.6f, l.bevelPx, -d);
    if (up > 0)
      col = mix(col, l.bevelLight.c, clamp01(up * band * l.bevelLight.a));
    else
      col = mix(col, l.bevelDark.c, clamp01(-up * band * l.bevelDark.a));
  }
  if (l.glossAlpha > 0 && q.y > l.glossFrom) {
    // Subtracting the inset shrinks the region, which keeps the gloss clear of the edge. Its
    // strength starts at 35% at glossFrom and reaches full 6 pixels higher.
    float dg = l.region.sd(q, l.grow - l.glossInset);
    float g = cover(dg, 1.5f) * l.glossAlpha *
              (0.35f + 0.65f * smoothstep(l.glossFrom, l.glossFrom + 6, q.y));
    col = mix(col, {1, 1, 1}, clamp01(g));
  }
  return overStraight(col, c.a * cov * l.alpha, out);
}

// Replaces "@name" strings with the palette's colours, anywhere in `v`.
bool resolveNames(json& v, const json& palette, std::string& error) {
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() > 1 && s[0] == '@') {
      std::string name = s.substr(1), alpha;
      size_t slash = name.find('/');
      // The alpha digits must be taken first, because the second assignment cuts them off `name`.
      if (slash != std::string::npos) alpha = name.substr(slash + 1), name = name.substr(0, slash);
      if (!palette.contains(name) || !palette[name].is_string()) {
        error = "no palette colour '" + name + "'";
        return false;
      }
      // The digits are simply appended: with gold as "#ffcc00", "@gold/80" becomes "#ffcc0080",
      // the nine character form parseColour() reads. The result is not looked up again, so palette
      // entries can't refer to each other.
      v = palette[name].get<std::string>() + alpha;  // "@gold/80": the colour at alpha 0x80
    }
    return true;
  }
  if (v.is_array() || v.is_object())
    for (auto& child : v)
      if (!resolveNames(child, palette, error)) return false;
  return true;
}

// Replaces "$key" strings with the picture's own `with` values: one part,
// several colourings.
void substitute(json& v, const json& with) {
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    // Only a string that is entirely "$key" is replaced, and the value may be of any json type,
    // such as a number or a point list. Unknown keys stay as they are.
    if (s.size() > 1 && s[0] == '$' && with.contains(s.substr(1))) v = with[s.substr(1)];
    return;
  }
  if (v.is_array() || v.is_object())
    for (auto& child : v) substitute(child, with);
}

}  // namespace

// Works in a fixed order: parts are joined in, `with` values filled in, states derived, and
// palette names resolved last. That order lets a part use "$key" and a `with` value be "@gold".
bool prepareKitSource(nlohmann::json& doc, std::string& error) {
  if (!doc.contains("pictures") || !doc["pictures"].is_object()) return true;
  json& pictures = doc["pictures"];
  const json parts = doc.value("parts", json::object());
  const json states = doc.value("states", json::object());
  auto layersOf = [&](const json& names, json& into) {
    for (const auto& n : names) {
      std::string name = n.get<std::string>();
      if (!parts.contains(name)) {
        error = "no part '" + name + "'";
        return false;
      }
      for (const auto& l : parts[name].value("layers", json::array())) into.push_back(l);
    }
    return true;
  };
  // Parts first, then the states each picture asks for.
  json out = json::object();
  // Results go into a separate object, since adding the state pictures to `pictures` would alter
  // it during the loop.
  for (auto it = pictures.begin(); it != pictures.end(); ++it) {
    json p = it.value();
    // Entries that are not pictures are copied without expansion, though the palette pass at the
    // end still visits them.
    if (it.key().empty() || it.key()[0] == '_' || !p.is_object()) {
      out[it.key()] = p;
      continue;
    }
    if (p.contains("parts")) {
      json layers = json::array();
      if (!layersOf(p["parts"], layers)) return false;
      // Layers are painted in list order, so putting the parts first places them underneath.
      for (const auto& l : p.value("layers", json::array())) layers.push_back(l);
      p["layers"] = layers;
      p.erase("parts");
    }
    // Shared layers drawn over the picture's own (a frame over a scene).
    if (p.contains("partsOver")) {
      json over = json::array();
      if (!layersOf(p["partsOver"], over)) return false;
      json layers = p.value("layers", json::array());
      for (const auto& l : over) layers.push_back(l);
      p["layers"] = layers;
      p.erase("partsOver");
    }
    json wanted = p.value("states", json::array());
    p.erase("states");
    const json with = p.value("with", json::object());
    p.erase("with");
    // `with` has already been copied and removed, so it is not substituted into itself and remains
    // available for the states below.
    substitute(p, with);
    out[it.key()] = p;
    // The state goes before the extension: "button.png" with "pressed" becomes
    // "button_pressed.png".
    std::string stem = it.key(), ext;
    size_t dot = stem.rfind('.');
    if (dot != std::string::npos) ext = stem.substr(dot), stem = stem.substr(0, dot);
    for (const auto& s : wanted) {
      std::string st = s.get<std::string>();
      if (!states.contains(st)) {
        error = "picture '" + it.key() + "': no state '" + st + "'";
        return false;
      }
      // Each state starts from the finished base picture, so one state's changes never reach the
      // next.
      json v = p;
      for (auto m = states[st].begin(); m != states[st].end(); ++m) {
        if (m.key() == "parts") {
          // State parts are appended, hence drawn on top. Keys are visited in sorted order, so a
          // state that also replaces `layers` does so before its parts are added.
          if (!layersOf(m.value(), v["layers"])) return false;
        } else if (m.key()[0] != '_') {
          v[m.key()] = m.value();
        }
      }
      // The state's own values and parts may hold "$key" strings that the first pass did not see.
      substitute(v, with);
      out[stem + "_" + st + ext] = v;
    }
  }
  // `doc` is first changed here, so a missing part or state leaves it as it was.
  pictures = out;
  if (doc.contains("palette")) {
    const json palette = doc["palette"];
    if (!resolveNames(pictures, palette, error)) return false;
  }
  return true;
}

// Parses the layers once, up front, so that sampling only does arithmetic. `desc` must already
// hold `size` as two integers. A layer error returns an empty Shader, which must not be called.
Shader uiShader(const nlohmann::json& desc, std::string& error) {
  int w = desc["size"][0].get<int>(), h = desc["size"][1].get<int>();
  // Shared because a std::function copies its captures: copies of the shader then use one layer
  // list, which is not modified after this function returns.
  auto layers = std::make_shared<std::vector<Layer>>();
  for (const auto& d : desc.value("layers", json::array())) {
    layers->emplace_back();
    if (!makeLayer(d, h / 2.0f, layers->back(), error)) return nullptr;
  }
  V2 shift = pair(desc, "shift", {0, 0});
  float shade = num(desc, "shade", 1);
  float grey = num(desc, "grey", 0);  // 0 colour .. 1 fully grey
  float unitPx = std::min(w, h) / 2.0f;
  return [=](V2 p, float) {
    // Undoes render()'s scaling to get pixels from the centre; a 200 x 100 picture multiplies by
    // 50. Subtracting the shift moves the artwork by +shift.
    V2 q = p * unitPx - shift;
    Px out;
    for (const Layer& l : *layers) out = shadeLayer(l, q, out);
    if (out.a <= 0) return out;
    // Grey and shade act on the straight colour of the finished stack, so alpha is divided out
    // here and multiplied back in at the end. The test above prevents a division by zero.
    Rgb c{out.r / out.a, out.g / out.a, out.b / out.a};
    if (grey > 0) {
      float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
      c = mix(c, {y * 0.9f, y * 0.9f, y * 0.95f}, grey);
    }
    return Px::of(scale(c, shade), out.a);
  };
}

}  // namespace artgen
