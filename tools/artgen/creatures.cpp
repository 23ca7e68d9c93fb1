// The "figure" picture kind: characters, monsters and skill icons drawn as a
// stack of named parts (circles, ellipses, boxes, capsules, smooth polygons,
// strokes) in the picture's pixels, origin at the figure's feet, y up. Each
// part is shaded as a rounded cartoon surface (dark, base and light tones, a
// soft terminator, gloss), parts cast soft contact shadows on the parts below
// them, every part has an ink line and the whole silhouette a thicker one.
//
// A figure may extend another picture of the same file ("extends"), changing
// parts by name ("set"), dropping ("remove") or adding ("add") parts, so the
// poses of one character share one description; "pose" also makes another
// picture's changes (a kin takes its kind's faces). See docs/art-assets.md.
#include <cstdio>
#include <map>
#include <memory>

#include "pictures.h"

namespace artgen {
namespace {

using nlohmann::json;

float num(const json& d, const char* key, float def) {
  return d.contains(key) ? d[key].get<float>() : def;
}
// .at() throws on a short array, which main() reports; [] on a const json would not.
V2 pairAt(const json& v) { return {v.at(0).get<float>(), v.at(1).get<float>()}; }
V2 pairOr(const json& d, const char* key, V2 def) { return d.contains(key) ? pairAt(d[key]) : def; }
Rgb hexOr(const json& d, const char* key, Rgb def) {
  return d.contains(key) ? parseHex(d[key].get<std::string>()) : def;
}

uint32_t hashU(int i, int j, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(i) * 374761393u + static_cast<uint32_t>(j) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float noise(V2 p, uint32_t seed) {
  int ix = static_cast<int>(std::floor(p.x)), iy = static_cast<int>(std::floor(p.y));
  float fx = p.x - ix, fy = p.y - iy;
  auto at = [&](int x, int y) { return (hashU(x, y, seed) & 0xFFFFFFu) / 16777215.0f; };
  float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
  return mix(mix(at(ix, iy), at(ix + 1, iy), ux), mix(at(ix, iy + 1), at(ix + 1, iy + 1), ux), uy);
}

// Corner cutting: a coarse outline becomes a smooth curve through its middle.
std::vector<V2> chaikin(std::vector<V2> v, bool closed, int rounds) {
  for (int r = 0; r < rounds && v.size() > 2; ++r) {
    std::vector<V2> o;
    size_t n = v.size(), last = closed ? n : n - 1;
    if (!closed) o.push_back(v.front());
    for (size_t i = 0; i < last; ++i) {
      V2 a = v[i], b = v[(i + 1) % n];
      o.push_back(a * 0.75f + b * 0.25f);
      o.push_back(a * 0.25f + b * 0.75f);
    }
    if (!closed) o.push_back(v.back());
    v = std::move(o);
  }
  return v;
}

// ---- shapes: signed distance in pixels, negative inside ----

struct Shape {
  enum Kind { kCircle, kEllipse, kBox, kCapsule, kPoly, kStroke, kUnion } kind = kCircle;
  V2 c, r;           // centre; radii / half size
  float round = 0;   // box corner / polygon inflation
  float rotate = 0;  // degrees, counter-clockwise
  V2 a, b;           // capsule ends
  float ra = 0, rb = 0;
  std::vector<V2> pts;       // polygon or stroke
  std::vector<float> along;  // stroke: length up to each point
  float w0 = 0, w1 = 0;      // stroke half widths at start and end
  std::vector<Shape> parts;  // union members
  std::vector<Shape> cuts;   // subtracted
  float blend = 0;           // smooth union radius
  bool mirror = false;       // also at -x

  float eval(V2 p) const {
    float d = evalOne(p);
    if (mirror) d = std::min(d, evalOne({-p.x, p.y}));
    for (const Shape& s : cuts) d = std::max(d, -s.eval(p));
    return d;
  }

  float evalOne(V2 p) const {
    V2 q = p - c;
    if (rotate != 0) q = rot(q, -rotate);
    switch (kind) {
      case kCircle:
        return len(q) - r.x;
      case kEllipse: {
        float k0 = len({q.x / r.x, q.y / r.y});
        float k1 = len({q.x / (r.x * r.x), q.y / (r.y * r.y)});
        return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(r.x, r.y);
      }
      case kBox:
        return sdBox(q, {0, 0}, r, std::min(round, std::min(r.x, r.y)));
      case kCapsule: {
        V2 pa = p - a, ba = b - a;
        float h = clamp01(dot(pa, ba) / std::max(1e-6f, dot(ba, ba)));
        return len(pa - ba * h) - mix(ra, rb, h);
      }
      case kPoly:
        return sdPolygon(q, pts) - round;
      case kStroke: {
        float best = 1e9f;
        for (size_t i = 1; i < pts.size(); ++i) {
          V2 pa = q - pts[i - 1], ba = pts[i] - pts[i - 1];
          float h = clamp01(dot(pa, ba) / std::max(1e-6f, dot(ba, ba)));
          float t = mix(along[i - 1], along[i], h);
          best = std::min(best, len(pa - ba * h) - mix(w0, w1, t));
        }
        return best;
      }
      case kUnion: {
        float d = 1e9f;
        for (const Shape& s : parts)
          d = blend > 0 ? smin(d, s.eval(q), blend) : std::min(d, s.eval(q));
        return d;
      }
    }
    return 1e9f;
  }
};

bool parseShape(const json& j, Shape& s, std::string& error);

bool parseShapes(const json& list, std::vector<Shape>& out, std::string& error) {
  for (const auto& j : list) {
    Shape s;
    if (!parseShape(j, s, error)) return false;
    out.push_back(std::move(s));
  }
  return true;
}

bool parseShape(const json& j, Shape& s, std::string& error) {
  std::string kind = j.value("shape", std::string());
  s.c = pairOr(j, "c", {0, 0});
  s.rotate = num(j, "rotate", 0);
  s.round = num(j, "round", 0);
  s.mirror = j.value("mirror", false);
  auto points = [&](bool closed) {
    std::vector<V2> v;
    for (const auto& p : j["points"]) v.push_back(pairAt(p));
    return chaikin(v, closed,
                   std::min(5, std::max(0, j.value("smooth", 0))));  // doubles each round
  };
  if (kind == "circle") {
    s.kind = Shape::kCircle;
    s.r = {num(j, "r", 10), 0};
  } else if (kind == "ellipse") {
    s.kind = Shape::kEllipse;
    s.r = pairOr(j, "r", {10, 10});
  } else if (kind == "box") {
    s.kind = Shape::kBox;
    s.r = pairOr(j, "half", {10, 10});
  } else if (kind == "capsule") {
    s.kind = Shape::kCapsule;
    s.a = pairOr(j, "a", {0, 0});
    s.b = pairOr(j, "b", {0, 0});
    s.ra = num(j, "r", 5);
    s.rb = num(j, "r2", s.ra);
  } else if (kind == "poly" && j.contains("points")) {
    s.kind = Shape::kPoly;
    s.pts = points(true);
  } else if (kind == "stroke" && j.contains("points")) {
    s.kind = Shape::kStroke;
    s.pts = points(false);
    s.w0 = num(j, "width", 3) / 2;
    s.w1 = num(j, "width2", s.w0 * 2) / 2;
    float total = 0;
    s.along.push_back(0);
    for (size_t i = 1; i < s.pts.size(); ++i)
      s.along.push_back(total += len(s.pts[i] - s.pts[i - 1]));
    for (float& t : s.along) t = total > 0 ? t / total : 0;
  } else if (kind == "union" && j.contains("shapes")) {
    s.kind = Shape::kUnion;
    s.blend = num(j, "blend", 0);
    if (!parseShapes(j["shapes"], s.parts, error)) return false;
  } else {
    error = "unknown or incomplete shape '" + kind + "'";
    return false;
  }
  if ((s.kind == Shape::kPoly && s.pts.size() < 3) ||
      (s.kind == Shape::kStroke && s.pts.size() < 2)) {
    error = "a poly needs three points and a stroke two";
    return false;
  }
  if (j.contains("cut") && !parseShapes(j["cut"], s.cuts, error)) return false;
  return true;
}

// ---- parts ----

struct Part {
  enum Style { kShaded, kFlat, kSoft } style = kShaded;
  std::string name;
  Shape shape;
  int inside = -1;  // clipped to this earlier part
  Rgb fill, dark, light, ink;
  bool gradient = false;
  Rgb fill2;  // fill at gradY[1] when gradient is set (fill at gradY[0])
  V2 gradY;
  float line = 2.5f;  // ink width, pixels; 0 none
  float depth = 30;   // how far in from the edge the surface bulges, pixels
  float gloss = 0, shininess = 40;
  float opacity = 1, soft = 4;
  bool additive = false, casts = true;
  float grain = 0, grainScale = 12;
  V2 grainStretch{1, 1};
  uint32_t seed = 1;
};

struct Figure {
  std::vector<Part> parts;
  Rgb ink;
  float outline = 4.5f;  // silhouette line, pixels
  float ao = 0.35f, aoWidth = 9;
  V2 origin;  // figure origin in picture pixels from the bottom-left
  bool flip = false;
  float scale = 1;  // the drawing's coordinates to pixels (ink widths stay in pixels)
  V3 light{-0.5f, 0.62f, 0.6f};
};

Rgb darkOf(Rgb c) {
  // Shadows lean towards a cool violet, as painted shadows do.
  return mix(scale(c, 0.5f), Rgb{0.16f, 0.1f, 0.3f}, 0.25f);
}
Rgb lightOf(Rgb c) { return mix(c, Rgb{1, 0.97f, 0.86f}, 0.42f); }

bool parsePart(const json& j, const Figure& fig, const std::map<std::string, int>& names, Part& p,
               std::string& error) {
  p.name = j.value("name", std::string());
  if (!parseShape(j, p.shape, error)) {
    error = "part '" + p.name + "': " + error;
    return false;
  }
  std::string style = j.value("style", std::string("shaded"));
  p.style = style == "flat" ? Part::kFlat : style == "soft" ? Part::kSoft : Part::kShaded;
  p.fill = hexOr(j, "fill", {0.5f, 0.5f, 0.5f});
  p.dark = hexOr(j, "dark", darkOf(p.fill));
  p.light = hexOr(j, "light", lightOf(p.fill));
  p.ink = hexOr(j, "ink", fig.ink);
  if (j.contains("fill2")) {
    p.gradient = true;
    p.fill2 = parseHex(j["fill2"].get<std::string>());
    p.gradY = pairOr(j, "gradY", {0, 100});
  }
  p.line = num(j, "line", p.style == Part::kSoft ? 0 : 2.5f);
  p.depth = std::max(1.0f, num(j, "depth", 30));
  p.gloss = num(j, "gloss", 0);
  p.shininess = num(j, "shininess", 40);
  p.opacity = num(j, "opacity", 1);
  p.soft = std::max(0.5f, num(j, "soft", 4));
  p.additive = j.value("additive", false);
  p.casts = j.value("casts", p.style != Part::kSoft);
  p.grain = num(j, "grain", 0);
  p.grainScale = std::max(1.0f, num(j, "grainScale", 12));
  p.grainStretch = pairOr(j, "grainStretch", {1, 1});
  p.seed = j.value("seed", 1u);
  if (j.contains("inside")) {
    auto it = names.find(j["inside"].get<std::string>());
    if (it == names.end()) {
      error = "part '" + p.name + "' is inside an unknown (or later) part";
      return false;
    }
    p.inside = it->second;
  }
  return true;
}

bool parseFigure(const json& d, int w, Figure& fig, std::string& error) {
  fig.ink = hexOr(d, "ink", {0.11f, 0.07f, 0.16f});
  fig.outline = num(d, "outline", 4.5f);
  fig.ao = num(d, "ao", 0.35f);
  fig.aoWidth = std::max(0.5f, num(d, "aoWidth", 9));
  fig.origin = pairOr(d, "origin", {w / 2.0f, 16});
  fig.flip = d.value("flip", false);
  fig.scale = std::max(0.05f, num(d, "scale", 1));
  if (d.contains("light")) {
    const auto& l = d["light"];
    fig.light = {l.at(0).get<float>(), l.at(1).get<float>(), l.at(2).get<float>()};
  }
  fig.light = norm3(fig.light);
  std::map<std::string, int> names;
  for (const auto& j : d.value("draw", json::array())) {
    if (j.is_string()) continue;  // a comment between parts, or a part a pose removed
    Part p;
    if (!parsePart(j, fig, names, p, error)) return false;
    if (!p.name.empty()) names[p.name] = static_cast<int>(fig.parts.size());
    fig.parts.push_back(std::move(p));
  }
  if (fig.parts.empty()) {
    error = "a figure needs parts to draw";
    return false;
  }
  return true;
}

struct FigureShader {
  Figure fig;
  int w = 0, h = 0;

  float dist(size_t i, V2 q, const std::vector<float>& ds) const {
    const Part& p = fig.parts[i];
    float d = p.shape.eval(q) * fig.scale;
    if (p.inside >= 0) d = std::max(d, ds[static_cast<size_t>(p.inside)]);
    return d;
  }
  // The same without the per-sample cache (for the slopes beside a sample).
  float distAt(size_t i, V2 q) const {
    const Part& p = fig.parts[i];
    float d = p.shape.eval(q) * fig.scale;
    if (p.inside >= 0) d = std::max(d, distAt(static_cast<size_t>(p.inside), q));
    return d;
  }

  Rgb shade(const Part& p, size_t i, V2 q, float d) const {
    Rgb base = p.fill;
    if (p.gradient)
      base = mix(p.fill, p.fill2, clamp01((q.y - p.gradY.x) / (p.gradY.y - p.gradY.x)));
    if (p.grain > 0) {
      V2 g{q.x / (p.grainScale * p.grainStretch.x), q.y / (p.grainScale * p.grainStretch.y)};
      float n = noise(g, p.seed) * 0.65f + noise(g * 2.7f, p.seed + 7) * 0.35f;
      base = scale(base, 1 + (n - 0.5f) * 2 * p.grain);
    }
    if (p.style == Part::kFlat) return base;
    // The surface normal: sideways at the edge, facing out `depth` pixels in.
    const float e = 0.75f / fig.scale;
    float dx = distAt(i, q + V2{e, 0}) - d;
    float dy = distAt(i, q + V2{0, e}) - d;
    V2 g = norm({dx, dy});
    if (fig.flip) g.x = -g.x;
    float t = clamp01(-d / p.depth);
    float side = 1 - t;
    V3 n = norm3({g.x * side, g.y * side, std::sqrt(std::max(0.0f, 1 - side * side)) + 0.15f});
    float diff = dot3(n, fig.light);
    float lit = smoothstep(0.12f, 0.42f, diff);
    bool varies = p.gradient || p.grain > 0;
    Rgb dark = varies ? darkOf(base) : p.dark, light = varies ? lightOf(base) : p.light;
    Rgb c = mix(dark, base, lit);
    c = mix(c, light, smoothstep(0.72f, 0.98f, diff) * 0.75f);
    // A cool bounce light along the shadowed rim.
    float rim = std::pow(side, 3.0f) * clamp01(dot(g, norm({0.8f, -0.5f})));
    c = mix(c, Rgb{0.55f, 0.62f, 0.95f}, rim * 0.22f);
    if (p.gloss > 0) {
      V3 hv = norm3({fig.light.x, fig.light.y, fig.light.z + 1});
      float s = std::pow(clamp01(dot3(n, hv)), p.shininess) * p.gloss;
      c = mix(c, Rgb{1, 1, 1}, clamp01(s));
    }
    return c;
  }

  Px operator()(V2 pu, float unit) const {
    // Figure space: pixels from the figure's origin, y up.
    V2 q{pu.x * unit + w / 2.0f - fig.origin.x, pu.y * unit + h / 2.0f - fig.origin.y};
    if (fig.flip) q.x = -q.x;
    q = q * (1 / fig.scale);
    const size_t n = fig.parts.size();
    std::vector<float> ds(n);
    float silhouette = 1e9f;
    for (size_t i = 0; i < n; ++i) {
      ds[i] = dist(i, q, ds);
      if (fig.parts[i].style != Part::kSoft) silhouette = std::min(silhouette, ds[i]);
    }
    // The topmost solid part under the sample, or its ink line.
    int hit = -1;
    bool inkHit = false;
    for (size_t k = n; k-- > 0;) {
      const Part& p = fig.parts[k];
      if (p.style == Part::kSoft) continue;
      if (ds[k] < 0) {
        hit = static_cast<int>(k);
        break;
      }
      if (ds[k] < p.line) {
        hit = static_cast<int>(k);
        inkHit = true;
        break;
      }
    }
    Px out;
    if (hit >= 0) {
      const Part& p = fig.parts[static_cast<size_t>(hit)];
      Rgb c;
      if (inkHit) {
        c = p.ink;
      } else {
        c = shade(p, static_cast<size_t>(hit), q, ds[static_cast<size_t>(hit)]);
        // Soft contact shadow from the solid parts above.
        float occ = 0;
        for (size_t k = static_cast<size_t>(hit) + 1; k < n; ++k) {
          const Part& o = fig.parts[k];
          if (!o.casts) continue;
          occ = std::max(occ, std::exp(-std::max(0.0f, ds[k]) / fig.aoWidth));
        }
        c = scale(c, 1 - fig.ao * occ);
      }
      out = Px::of(c);
    } else if (silhouette < fig.outline) {
      out = Px::of(fig.ink);
    }
    // Soft parts (glows, blush, the ground shadow) over what lies below them.
    for (size_t k = 0; k < n; ++k) {
      const Part& p = fig.parts[k];
      if (p.style != Part::kSoft) continue;
      if (hit >= 0 && static_cast<int>(k) < hit) continue;  // hidden by a solid part
      float a = p.opacity * (1 - smoothstep(-p.soft, p.soft, ds[k]));
      if (a <= 0) continue;
      if (p.additive) {
        out.r += p.fill.r * a, out.g += p.fill.g * a, out.b += p.fill.b * a;
        out.a = std::max(out.a, clamp01(out.a + a * 0.5f));
      } else {
        out = over(Px::of(p.fill, a), out);
      }
    }
    return out;
  }
};

// Changes parts by name ("set"), drops ("remove") and adds ("add", each
// optionally placed "before" a named part) in a resolved description. A pose
// may name parts the kin has dropped: those changes are skipped.
bool applyChanges(const json& d, json& out, bool pose, std::string& error) {
  json& parts = out["draw"];
  auto find = [&](const std::string& name) -> json* {
    for (auto& p : parts)
      if (p.is_object() && p.value("name", std::string()) == name) return &p;
    return nullptr;
  };
  const json sets = d.value("set", json::object());
  for (auto it = sets.begin(); it != sets.end(); ++it) {
    json* p = find(it.key());
    if (!p && pose) continue;
    if (!p) {
      error = "sets an unknown part '" + it.key() + "'";
      return false;
    }
    // A new shape replaces the old shape's keys wholesale.
    if (it.value().contains("shape")) {
      json keep = json::object();
      for (const char* k :
           {"name",         "fill",  "dark",   "light",   "ink",   "line",    "depth",
            "gloss",        "style", "inside", "opacity", "soft",  "grain",   "grainScale",
            "grainStretch", "seed",  "fill2",  "gradY",   "casts", "additive"})
        if (p->contains(k)) keep[k] = (*p)[k];
      *p = keep;
    }
    for (auto kv = it.value().begin(); kv != it.value().end(); ++kv) (*p)[kv.key()] = kv.value();
  }
  for (const auto& r : d.value("remove", json::array())) {
    json* p = find(r.get<std::string>());
    if (p) *p = "removed";
  }
  for (const auto& a : d.value("add", json::array())) {
    std::string before = a.value("before", std::string());
    json part = a;
    part.erase("before");
    size_t at = parts.size();
    for (size_t i = 0; i < parts.size() && !before.empty(); ++i)
      if (parts[i].is_object() && parts[i].value("name", std::string()) == before) at = i;
    parts.insert(parts.begin() + static_cast<long>(at), part);
  }
  return true;
}

// Applies "extends": the base picture's description with keys replaced and
// the picture's changes. A "pose" names another picture (a kind's attack or
// hurt face) whose own changes are made first, so a recoloured kin of a
// monster wears its kind's faces without copying them.
bool resolveExtends(const json& pictures, const std::string& key, json& out, int depth,
                    std::string& error) {
  const json& d = pictures[key];
  if (!d.contains("extends")) {
    out = d;
    return true;
  }
  std::string baseName = d["extends"].get<std::string>();
  if (depth > 8 || !pictures.contains(baseName)) {
    error = "extends an unknown picture '" + baseName + "' (or a cycle)";
    return false;
  }
  if (!resolveExtends(pictures, baseName, out, depth + 1, error)) return false;
  for (auto it = d.begin(); it != d.end(); ++it)
    if (it.key() != "extends" && it.key() != "pose" && it.key() != "set" && it.key() != "remove" &&
        it.key() != "add")
      out[it.key()] = it.value();
  if (d.contains("pose")) {
    std::string pose = d["pose"].get<std::string>();
    if (!pictures.contains(pose) || !pictures[pose].is_object()) {
      error = "takes the pose of an unknown picture '" + pose + "'";
      return false;
    }
    if (!applyChanges(pictures[pose], out, true, error)) return false;
  }
  return applyChanges(d, out, false, error);
}

}  // namespace

bool renderFigures(json& art, const Style& style, std::map<std::string, Picture>& out) {
  if (!art.contains("pictures")) return true;
  json& pictures = art["pictures"];
  std::vector<std::string> done;
  for (auto it = pictures.begin(); it != pictures.end(); ++it) {
    // Keys starting with '_' are comments, or templates that others extend.
    if (!it.value().is_object() || (!it.key().empty() && it.key()[0] == '_')) continue;
    std::string error;
    json d;
    auto fail = [&] {
      std::fprintf(stderr, "artgen: picture '%s': %s\n", it.key().c_str(), error.c_str());
      return false;
    };
    if (!resolveExtends(pictures, it.key(), d, 0, error)) return fail();
    if (d.value("kind", std::string()) != "figure") continue;
    if (!d.contains("size")) {
      error = "a figure needs a 'size'";
      return fail();
    }
    int w = d["size"].at(0).get<int>(), h = d["size"].at(1).get<int>();
    if (w <= 0 || h <= 0 || w > 1024 || h > 1024) {
      error = "size must be 1..1024 pixels each way";
      return fail();
    }
    auto sh = std::make_shared<FigureShader>();
    sh->w = w, sh->h = h;
    if (!parseFigure(d, w, sh->fig, error)) return fail();
    int ss = std::min(8, std::max(1, d.value("supersample", style.supersample)));
    out[it.key()] = render(w, h, ss, [sh](V2 p, float unit) { return (*sh)(p, unit); });
    done.push_back(it.key());
  }
  // The generic kinds render the rest.
  for (const auto& k : done) pictures.erase(k);
  return true;
}

}  // namespace artgen
