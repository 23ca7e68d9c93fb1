/*
 * Turns a JSON description into a finished picture. renderPicture checks the kind and size, lets a
 * factory read the options once into a closure, and hands that closure to render, which asks it
 * for the colour at a point p with px pixels per picture unit. Most closures measure a signed
 * distance to their shape, negative inside, and work from the outside in: shadow or glow, then
 * outline, then a lit or tinted body. Seeded helpers supply the irregular shapes, so equal
 * descriptions give equal pictures. addGlint is a separate pass over the finished pixels.
 */
#include "pictures.h"

#include <cstdint>
#include <map>

namespace artgen {
namespace {

using nlohmann::json;

struct Palette {
  Rgb dark, base, light, outline;
};

// The default applies only when the key is absent. A key that is present but not a string makes
// the JSON library throw instead of falling back.
Rgb colorOf(const json& d, const char* key, const char* def) {
  return parseHex(d.contains(key) ? d[key].get<std::string>() : std::string(def));
}
float numOf(const json& d, const char* key, float def) {
  return d.contains(key) ? d[key].get<float>() : def;
}
// A present value must be an array with at least two numbers, since indexing a const JSON array is
// not range-checked.
V2 pairOf(const json& d, const char* key, V2 def) {
  if (!d.contains(key)) return def;
  return {d[key][0].get<float>(), d[key][1].get<float>()};
}
Palette paletteOf(const json& d) {
  // Without a "colors" object the lookups run on an empty one, so the four defaults apply. A
  // partial object overrides just the colours it names.
  json c = d.value("colors", json::object());
  return {colorOf(c, "dark", "#202020"), colorOf(c, "base", "#808080"),
          colorOf(c, "light", "#ffffff"), colorOf(c, "outline", "#000000")};
}

const Rgb kWhite{1, 1, 1};

// Lambert shade mapped onto the palette's dark -> base -> light ramp, plus a
// white specular spot: reads as a lit, polished surface with few colours.
Rgb lit(const Palette& pal, V3 n, const Style& st, float specular = 0.8f, float shininess = 50) {
  V3 l = norm3(st.light);
  // Surfaces turned away from the light clamp to 0 and get the plain dark colour. The ramp meets
  // at base: 0.25 is halfway from dark to base, 0.5 is base itself and 0.75 is halfway from base
  // to light.
  float diff = clamp01(dot3(n, l));
  Rgb c = diff < 0.5f ? mix(pal.dark, pal.base, diff / 0.5f)
                      : mix(pal.base, pal.light, (diff - 0.5f) / 0.5f);
  // The half vector between the light and a viewer looking straight down the z axis. A normal
  // along it gets the full highlight, and a larger shininess makes the spot smaller.
  V3 h = norm3({l.x, l.y, l.z + 1});
  float s = std::pow(clamp01(dot3(n, h)), shininess) * specular;
  return mix(c, kWhite, clamp01(s));
}

// A small four-pointed twinkle, 0..1.
float twinkle(V2 p, V2 c, float size) {
  V2 d = p - c;
  float ax = std::fabs(d.x), ay = std::fabs(d.y);
  // The first term is the vertical ray and the second the horizontal one: a fast exponential keeps
  // a ray thin, and the linear factor ends it exactly at size. At the centre the sum exceeds 1,
  // which the final clamp absorbs.
  float rays = std::exp(-ax / (size * 0.06f)) * clamp01(1 - ay / size) +
               std::exp(-ay / (size * 0.06f)) * clamp01(1 - ax / size);
  float core = std::exp(-dot(d, d) / (size * size * 0.04f));
  return clamp01(rays * 0.9f + core);
}

// Soft drop shadow under a body whose distance function is `sd`.
template <class F>
Px shadowOf(V2 p, F sd, V2 offset, float blur, float alpha) {
  // Measuring at p - offset moves the shape by +offset. As y points up, an offset of (0.03, -0.05)
  // drops the shadow to the lower right. It is strongest from blur / 2 inside the shape and gone
  // at blur outside.
  float d = sd(p - offset);
  return Px::of({0, 0, 0}, alpha * (1 - smoothstep(-blur * 0.5f, blur, d)));
}

// ---- cut gems: an outline filled with flat facets ----
//
// The facets come from a "cut polygon" around the gem's centre: rings of
// scaled copies of it split the gem into bands (the crown steps) around a flat
// table, and the rays through its corners (and, when split, through its edge
// midpoints) cut each band into facets. Each facet tilts towards its edge,
// steeper in the outer bands, so the light picks out the cut.
struct CutGem {
  Palette pal;
  // Changes only the silhouette. The facets still come from the cut polygon, so points between the
  // polygon and the circle occur and shade must handle them.
  bool circle = false;
  float radius = 0.88f, round = 0;
  V2 centre;
  std::vector<V2> cut;     // cut polygon (also the outline unless circle)
  std::vector<V2> shrunk;  // outline before rounding
  std::vector<V2> normals;
  // Distance from the centre to each edge's line. It must be positive because shade divides by it.
  std::vector<float> heights;
  // Parallel lists. The from values must descend, as shade takes the last band whose limit still
  // contains the point.
  std::vector<float> bandFrom, bandTilt;  // outer to inner
  float table = 0.5f, tableTilt = 0.1f;
  bool split = true;
  float outlinePx = 2.0f;
  V2 sparkleAt{-0.32f, 0.36f};
  float sparkleSize = 0.22f;

  float body(V2 p) const {
    if (circle) return sdCircle(p, centre, radius);
    // Subtracting a constant from a distance grows the shape by that amount and rounds its
    // corners, which is why the polygon was shrunk beforehand.
    return sdPolygon(p, shrunk) - round;
  }

  Px shade(V2 p, float px, const Style& st) const {
    // Widths given in pixels are divided by px to reach picture units, so lines keep their
    // thickness at any picture size.
    float ow = outlinePx / px;
    float d = body(p);
    // The shadow is cast by the body plus its outline, hence the distance reduced by ow.
    Px shadow = shadowOf(
        p, [&](V2 q) { return body(q) - ow; }, {0.03f, -0.05f}, 0.08f, 0.35f);
    if (d > ow) return shadow;
    if (d > 0) return over(Px::of(pal.outline), shadow);

    V2 q = p - centre;
    // Gauge: the scale of the cut polygon whose boundary passes through q.
    size_t sector = 0;
    // The largest ratio wins, and its edge names the sector that q lies in. The gauge is 0 at the
    // centre, 0.5 on a half-size copy of the polygon and 1 on the polygon itself.
    float g = -1e9f;
    for (size_t i = 0; i < normals.size(); ++i) {
      float v = dot(q, normals[i]) / heights[i];
      if (v > g) g = v, sector = i;
    }
    V2 n = normals[sector];
    // The two corners that bound the winning edge, relative to the centre. The modulo closes the
    // polygon after the last corner.
    V2 a = cut[sector] - centre, b = cut[(sector + 1) % cut.size()] - centre;
    V2 mid = norm(a + b);
    // Tells which half of the sector q is in, seen from the ray through the edge's midpoint: +1 on
    // the counter-clockwise side, matching the direction of tangent.
    float side = cross(mid, q) >= 0 ? 1.0f : -1.0f;
    V2 tangent{-n.y, n.x};

    float tilt = tableTilt;
    bool inTable = g <= table;
    int band = -1;
    if (!inTable) {
      // Band 0 is taken without a test, which also covers a gauge above 1 under a circular
      // outline. With limits 1.0 and 0.8, a gauge of 0.9 stays in band 0 and 0.7 moves on to band
      // 1.
      band = 0;
      for (size_t i = 1; i < bandFrom.size(); ++i)
        if (g <= bandFrom[i]) band = static_cast<int>(i);
      tilt = bandTilt[band];
    }
    // A split facet leans about 24 degrees (the arc tangent of 0.45) to its own side of the edge
    // normal, so the two halves catch the light differently. This applies in the table too, scaled
    // by the small tableTilt.
    V2 dir = split ? norm(n + tangent * (side * 0.45f)) : n;
    V3 nn = norm3({dir.x * tilt, dir.y * tilt, 1});
    Rgb c = lit(pal, nn, st);

    // Thin bright lines where facets meet.
    float lw = 0.8f / px;
    float edge = 1e9f;
    float h = heights[sector];
    // A gauge difference times the edge's height is a true distance in picture units, because
    // dot(q, n) equals g * h. Without the factor, line widths would vary from sector to sector.
    edge = std::min(edge, std::fabs(g - table) * h);
    // Starts at 1 because entry 0 is the outer limit, not a border between two bands.
    for (size_t i = 1; i < bandFrom.size(); ++i)
      edge = std::min(edge, std::fabs(g - bandFrom[i]) * h);
    if (!inTable) {
      // With a unit vector, the cross product is the distance from q to the line through the
      // centre and that corner. The table skips these lines so that it stays undivided.
      edge = std::min(edge, std::fabs(cross(norm(a), q)));
      edge = std::min(edge, std::fabs(cross(norm(b), q)));
      if (split) edge = std::min(edge, std::fabs(cross(mid, q)));
    }
    float line = 1 - smoothstep(lw * 0.3f, lw, edge);
    c = mix(c, pal.light, line * 0.45f);
    // A lighter rim just inside the outline separates the gem from dark cells.
    c = mix(c, pal.light, (1 - smoothstep(0, 1.5f / px, -d)) * 0.35f);
    c = mix(c, kWhite, twinkle(p, sparkleAt, sparkleSize));
    return Px::of(c);
  }
};

// Expects a freshly constructed gem, since the vectors are appended to. On false, error is set and
// the gem is only partly filled.
bool makeCutGem(const json& d, CutGem& g, std::string& error) {
  g.pal = paletteOf(d);
  g.radius = numOf(d, "radius", 0.88f);
  g.round = numOf(d, "round", 0);
  g.centre = pairOf(d, "centre", {0, 0});
  g.outlinePx = numOf(d, "outlinePx", 2.0f);
  g.circle = d.value("outline", std::string("polygon")) == "circle";
  g.split = d.value("split", true);
  g.table = numOf(d, "table", 0.5f);
  g.tableTilt = numOf(d, "tableTilt", 0.1f);
  g.sparkleAt = pairOf(d, "sparkle", g.sparkleAt);
  g.sparkleSize = numOf(d, "sparkleSize", g.sparkleSize);
  // Explicit vertices are used as they are, in the same coordinates as the centre. A generated
  // polygon is moved by the centre afterwards, so both end up in one frame.
  if (d.contains("vertices")) {
    for (const auto& v : d["vertices"]) g.cut.push_back({v[0].get<float>(), v[1].get<float>()});
  } else {
    g.cut = regularPolygon(d.value("sides", 6), g.radius, numOf(d, "start", 90),
                           pairOf(d, "stretch", {1, 1}));
    for (auto& v : g.cut) v = v + g.centre;
  }
  if (g.cut.size() < 3) {
    error = "a cut gem needs at least three cut corners";
    return false;
  }
  for (size_t i = 0; i < g.cut.size(); ++i) {
    V2 a = g.cut[i] - g.centre, b = g.cut[(i + 1) % g.cut.size()] - g.centre;
    V2 e = b - a;
    V2 n = norm(V2{e.y, -e.x});  // outward for counter-clockwise corners
    // For corners (1,-1) and (1,1) around the origin, e is (0,2), n is (1,0) and h is 1. A
    // clockwise order, or a centre on or beyond the edge's line, gives h <= 0 and is rejected.
    float h = dot(a, n);
    if (h <= 0) {
      error = "cut corners must go counter-clockwise around the centre";
      return false;
    }
    g.normals.push_back(n);
    g.heights.push_back(h);
  }
  // Rounded corners: shrink the outline so its edges stay where they were.
  float hmin = *std::min_element(g.heights.begin(), g.heights.end());
  // With hmin 0.8 and round 0.1, k is 0.875: the nearest edge moves in to 0.7, and the rounding in
  // body brings it back to 0.8. The round value must stay below hmin, or the outline collapses.
  float k = 1 - g.round / hmin;
  for (const V2& v : g.cut) g.shrunk.push_back(g.centre + (v - g.centre) * k);
  // Without "bands" there is a single band reaching the full outline. A given list runs from the
  // outside in and needs at least one entry, because shade starts from band 0.
  for (const auto& b : d.value("bands", json::array({{{"from", 1.0}, {"tilt", 0.9}}}))) {
    g.bandFrom.push_back(b.value("from", 1.0f));
    g.bandTilt.push_back(b.value("tilt", 0.9f));
  }
  return true;
}

// ---- relief pictures: a height field lit through its slopes ----

template <class H>
V3 reliefNormal(H height, V2 p, float px) {
  // Half a pixel to either side, so the slope is measured across one pixel. Samples near the
  // border fall outside the body, and the height function has to accept them.
  float e = 0.5f / px;
  float dx = (height(p + V2{e, 0}) - height(p - V2{e, 0})) / (2 * e);
  float dy = (height(p + V2{0, e}) - height(p - V2{0, e})) / (2 * e);
  // The surface z = height(x, y) has the normal (-dx, -dy, 1): a flat spot faces the viewer and a
  // rising slope leans away from the rise.
  return norm3({-dx, -dy, 1});
}

Shader coinShader(const json& d, const Style& st) {
  Palette pal = paletteOf(d);
  float r = numOf(d, "radius", 0.86f);
  float rim = numOf(d, "rim", 0.18f);
  std::vector<V2> star =
      starPolygon(5, numOf(d, "markRadius", 0.42f), numOf(d, "markInner", 0.18f));
  // Captures by value because the closure outlives this function. The inner lambdas may capture by
  // reference, as they are used only during the call.
  return [=](V2 p, float px) {
    float ow = 2.0f / px;
    auto body = [&](V2 q) { return sdCircle(q, {0, 0}, r); };
    float dd = body(p);
    Px shadow = shadowOf(
        p, [&](V2 q) { return body(q) - ow; }, {0.03f, -0.05f}, 0.08f, 0.35f);
    if (dd > ow) return shadow;
    if (dd > 0) return over(Px::of(pal.outline), shadow);
    auto height = [&](V2 q) {
      float rr = len(q);
      // The sine's argument runs from a half to a whole pi, so the rim is highest at its inner
      // edge and falls to 0 at the outer one. With radius 0.86 and rim 0.18, a point at 0.77 is
      // halfway across and has height 0.09 * sin(0.75 pi), about 0.064.
      if (rr > r - rim)
        return 0.09f * std::sin(kPi * clamp01((rr - (r - rim)) / rim * 0.5f + 0.5f));
      if (rr > r - rim - 0.04f) return -0.02f;  // groove inside the rim
      float s = sdPolygon(q, star);
      // The mark gets sloping sides: it climbs from its edge and levels off at 0.07 once 0.07
      // deep.
      return s < 0 ? 0.07f * smoothstep(0, 0.07f, -s) : 0.0f;
    };
    V3 n = reliefNormal(height, p, px);
    // The field is a little darker than the raised rim and mark.
    float rr = len(p);
    // The 0.01 margin leaves a thin undimmed border around the mark, which helps it stand out.
    bool field = rr < r - rim && sdPolygon(p, star) > 0.01f;
    Rgb c = lit(pal, n, st, 0.7f, 30);
    if (field) c = scale(c, 0.88f);
    // A sheen across the face.
    float band = (p.x + p.y) * 0.7071f + 0.25f;
    c = mix(c, pal.light, 0.25f * std::exp(-band * band / 0.03f));
    c = mix(c, kWhite, twinkle(p, {-0.4f, 0.42f}, 0.2f));
    return Px::of(c);
  };
}

Shader skullShader(const json& d, const Style& st) {
  Palette pal = paletteOf(d);
  Rgb socket = colorOf(d.value("colors", json::object()), "socket", "#1a0a10");
  Rgb glow = colorOf(d.value("colors", json::object()), "eyeGlow", "#ff4030");
  // The smooth minimum joins the round cranium and the boxy jaw without a crease at the cheeks.
  auto head = [](V2 q) {
    return smin(sdCircle(q, {0, 0.2f}, 0.68f), sdBox(q, {0, -0.42f}, {0.4f, 0.32f}, 0.14f), 0.14f);
  };
  auto eye = [](V2 q) {
    // Mirrors one socket to both halves, with opposite tilt. A point at exactly x = 0 counts as
    // right.
    float side = q.x < 0 ? -1.0f : 1.0f;
    V2 e = q - V2{0.27f * side, 0.1f};
    e = rot(e, -18 * side);
    // An ellipse measured by stretching space to a unit circle. The zero line is exact. Elsewhere
    // the value is only an approximate distance, scaled back by the shorter radius.
    return (len(V2{e.x / 0.2f, e.y / 0.23f}) - 1) * 0.2f;
  };
  std::vector<V2> nose = {{0, -0.12f}, {-0.09f, -0.3f}, {0.09f, -0.3f}};
  auto teethGap = [](V2 q) {
    // Outside the mouth a plain 1 means far from any gap, so no tooth lines are carved there.
    if (q.y < -0.68f || q.y > -0.38f || std::fabs(q.x) > 0.3f) return 1.0f;
    // One horizontal gap at y = -0.53 between the two rows, then five vertical ones between the
    // teeth. Subtracting 0.018 gives the lines their half width.
    float g = std::fabs(q.y + 0.53f);
    for (float x : {-0.2f, -0.1f, 0.0f, 0.1f, 0.2f}) g = std::min(g, std::fabs(q.x - x));
    return g - 0.018f;
  };
  return [=](V2 p, float px) {
    float ow = 2.0f / px;
    float dd = head(p);
    Px shadow = shadowOf(
        p, [&](V2 q) { return head(q) - ow; }, {0.03f, -0.05f}, 0.08f, 0.35f);
    if (dd > ow) return shadow;
    if (dd > 0) return over(Px::of(pal.outline), shadow);
    auto height = [&](V2 q) {
      // The square root makes a dome that is steep at the edge and flat inside: at 0.08 deep it
      // has half its height, 0.16. The clamp stops at 0.32 deep and also keeps the root from going
      // negative outside the head.
      float h = 0.32f * std::sqrt(clamp01(-head(q) / 0.32f));
      // The step's edges run from high to low, so the cut deepens towards the inside of the
      // socket. The nose and teeth below use the same order.
      h -= 0.12f * smoothstep(0.06f, -0.04f, eye(q));
      h -= 0.08f * smoothstep(0.04f, -0.02f, sdPolygon(q, nose));
      h -= 0.03f * smoothstep(0.02f, -0.01f, teethGap(q));
      return h;
    };
    Rgb c = lit(pal, reliefNormal(height, p, px), st, 0.35f, 20);
    float e = eye(p), n = sdPolygon(p, nose), t = teethGap(p);
    float hole = std::max({1 - smoothstep(-0.01f, 0.01f, e), 1 - smoothstep(-0.008f, 0.008f, n)});
    c = mix(c, socket, hole);
    c = mix(c, pal.dark, (1 - smoothstep(-0.004f, 0.006f, t)) * 0.9f);
    // A faint ember in each socket: the skull is the board's dangerous jewel.
    float side = p.x < 0 ? -1.0f : 1.0f;
    V2 ec = p - V2{0.27f * side, 0.08f};
    // The hole mask confines the glow to the sockets. The nose is in the mask too, but lies so far
    // from either ember that its share is practically zero.
    c = mix(c, glow, hole * std::exp(-dot(ec, ec) / 0.006f));
    c = mix(c, kWhite, twinkle(p, {-0.36f, 0.56f}, 0.16f) * 0.8f);
    return Px::of(c);
  };
}

// An oblique cube with gold edges and a glowing question mark on its front.
Shader magicBoxShader(const json& d, const Style& st) {
  json cs = d.value("colors", json::object());
  Rgb front = colorOf(cs, "front", "#a030c8"), top = colorOf(cs, "top", "#e070f0"),
      right = colorOf(cs, "right", "#601888"), gold = colorOf(cs, "edge", "#ffd040"),
      outline = colorOf(cs, "outline", "#200830"), mark = colorOf(cs, "mark", "#fff6c0"),
      halo = colorOf(cs, "halo", "#ff70ff");
  float half = numOf(d, "half", 0.58f), depth = numOf(d, "depth", 0.26f);
  // Shifts the front face down and left by half the depth so that the whole cube is centred. With
  // the defaults it spans -0.71 to 0.71 on both axes.
  V2 fc{-depth / 2, -depth / 2};
  // Front corners run counter-clockwise from the lower left. Adding D to a corner gives its
  // counterpart on the back.
  V2 f0 = fc - V2{half, half}, f1 = fc + V2{half, -half}, f2 = fc + V2{half, half},
     f3 = fc + V2{-half, half}, D{depth, depth};
  std::vector<V2> fFront = {f0, f1, f2, f3};
  std::vector<V2> fTop = {f3, f2, f2 + D, f3 + D};
  std::vector<V2> fRight = {f1, f1 + D, f2 + D, f2};
  std::vector<V2> outer = {f0, f1, f1 + D, f2 + D, f3 + D, f3};
  (void)st;
  return [=](V2 p, float px) {
    float ow = 2.0f / px;
    // The silhouette is grown by 0.02, leaving a narrow strip that belongs to none of the three
    // faces. It takes the last branch below and is covered by the edge colour.
    float dd = sdPolygon(p, outer) - 0.02f;
    // A magic glow instead of a shadow.
    Px glow = Px::of(halo, 0.75f * std::exp(-std::max(0.0f, dd) / 0.09f));
    if (dd > ow) return glow;
    if (dd > 0) return over(Px::of(outline), glow);
    float dF = sdPolygon(p, fFront), dT = sdPolygon(p, fTop), dR = sdPolygon(p, fRight);
    Rgb c;
    float shadeK;
    if (dF <= 0) {
      // The front darkens from full brightness at the upper left to 0.75 at the lower right. The
      // face shades are fixed, so the style's light has no effect on this picture.
      c = front, shadeK = 1.0f - 0.25f * clamp01((p.x - p.y) * 0.5f + 0.5f);
    } else if (dT <= 0) {
      c = top, shadeK = 1.0f;
    } else {
      c = right, shadeK = 0.9f;
    }
    c = scale(c, shadeK);
    // Distance to the nearest border of any face, or to the silhouette, so the shared inner edges
    // and the outer ones get one continuous band.
    float edge = std::min({std::fabs(dF), std::fabs(dT), std::fabs(dR), -dd});
    float ew = 2.6f / px;
    float em = 1 - smoothstep(ew * 0.6f, ew, edge);
    Rgb g = dT <= 0 ? gold : scale(gold, dF <= 0 ? 0.9f : 0.7f);
    c = mix(c, g, em);
    if (dF <= 0) {
      // The question mark in the front face's own units (-1..1).
      V2 q = (p - fc) * (1 / half);
      V2 hc{0, 0.28f};
      float R = 0.3f, th = 0.13f;
      V2 hq = q - hc;
      float ang = std::atan2(hq.y, hq.x) * 180 / kPi;
      // Distance to a full ring of radius R, less half the stroke's thickness. The gap is cut out
      // next.
      float hook = std::fabs(len(hq) - R) - th / 2;
      // The ring is open between -160 and -90 degrees, the lower left. There the distance goes to
      // the arc's two end points instead, which gives the stroke round ends.
      if (ang > -160 && ang < -90) {
        V2 e1 = hc + rot({R, 0}, -160), e2 = hc + V2{0, -R};
        hook = std::min(len(q - e1), len(q - e2)) - th / 2;
      }
      float stem = sdSegment(q, hc + V2{0, -R}, {0, -0.22f}) - th / 2;
      float dot_ = sdCircle(q, {0, -0.5f}, 0.1f);
      // Multiplying by half turns face units back into picture units. The pixel-wide smoothing
      // below would be wrong without it.
      float m = std::min({hook, stem, dot_}) * half;
      c = mix(c, halo, 0.6f * std::exp(-std::max(0.0f, m) / 0.05f));
      c = mix(c, mark, 1 - smoothstep(-0.5f / px, 0.5f / px, m));
    }
    c = mix(c, kWhite, twinkle(p, f3 + D * 0.5f + V2{0.12f, -0.02f}, 0.18f));
    return Px::of(c);
  };
}

// The picture for an invalid jewel type or cell: a grey tile with a red cross.
Shader errorShader(const json& d) {
  Palette pal = paletteOf(d);
  Rgb cross_ = colorOf(d.value("colors", json::object()), "mark", "#e03050");
  return [=](V2 p, float px) {
    float ow = 1.5f / px;
    float dd = sdBox(p, {0, 0}, {0.9f, 0.9f}, 0.2f);
    if (dd > ow) return Px();
    if (dd > 0) return Px::of(pal.outline);
    Rgb c = mix(pal.dark, pal.base, clamp01(p.y * 0.5f + 0.6f));
    float x = std::min(sdSegment(p, {-0.45f, -0.45f}, {0.45f, 0.45f}),
                       sdSegment(p, {-0.45f, 0.45f}, {0.45f, -0.45f})) -
              0.09f;
    // A pale border, full up to 1.5 pixels beyond the cross and gone at 3. It must be painted
    // first, because the cross then covers its inner part.
    c = mix(c, pal.light, 1 - smoothstep(0, 1.5f / px, x - 1.5f / px));
    c = mix(c, cross_, 1 - smoothstep(-0.5f / px, 0.5f / px, x));
    return Px::of(c);
  };
}

// The board cell: a quiet rounded tile, lit from the top edge.
Shader cellShader(const json& d) {
  Palette pal = paletteOf(d);
  float half = numOf(d, "half", 0.96f), rr = numOf(d, "round", 0.18f),
        alpha = numOf(d, "alpha", 0.95f);
  return [=](V2 p, float px) {
    float dd = sdBox(p, {0, 0}, {half, half}, rr);
    // Nothing is drawn outside the tile. Its edge colour is a band from 1 to 2.2 pixels inside
    // instead.
    if (dd > 0) return Px();
    Rgb c = mix(pal.dark, pal.base, clamp01(p.y * 0.5f + 0.5f));
    float rim = 1 - smoothstep(1.0f / px, 2.2f / px, -dd);
    // The rim turns from the outline colour at the bottom to the light one at the top. The x term
    // tilts the change so the upper left is brightest.
    Rgb edge = mix(pal.outline, pal.light, smoothstep(-0.4f, 0.4f, p.y - p.x * 0.3f));
    c = mix(c, edge, rim * 0.8f);
    return Px::of(c, alpha);
  };
}

// ---- effect pictures ----

Shader glowShader(const json& d) {
  // Effect colours such as these sit directly in the description, not under "colors".
  Rgb core = colorOf(d, "core", "#ffffff"), outer = colorOf(d, "color", "#ffffff");
  float spread = numOf(d, "spread", 0.35f);
  return [=](V2 p, float) {
    float r2 = dot(p, p);
    if (r2 >= 1) return Px();
    // The factor (1 - r2) forces the alpha to exactly 0 on the unit circle, where the Gaussian
    // alone would leave a visible rim.
    float a = std::exp(-r2 / spread) * (1 - r2);
    // A quarter of the spread makes the core colour fade sooner than the alpha, so the outer
    // colour takes over towards the edge.
    return Px::of(mix(outer, core, std::exp(-r2 / (spread * 0.25f))), a);
  };
}

Shader ringShader(const json& d) {
  Rgb color = colorOf(d, "color", "#ffffff");
  float radius = numOf(d, "radius", 0.78f), width = numOf(d, "width", 0.07f);
  return [=](V2 p, float) {
    float r = len(p);
    if (r >= 1) return Px();
    float t = (r - radius) / width;
    // A sharp ring plus a weaker one three times as wide for the halo. On the default radius 0.78
    // the sum 1.35 clamps to 1, and the edge fade leaves an alpha of about 0.53.
    float a = std::exp(-t * t) + 0.35f * std::exp(-t * t / 9);
    return Px::of(mix(color, kWhite, std::exp(-t * t * 4)), clamp01(a) * (1 - r * r * r));
  };
}

// Deterministic jagged line between two points (midpoint displacement).
std::vector<V2> jagged(V2 a, V2 b, float roughness, int levels, uint32_t& seed) {
  auto rnd = [&]() {
    // Unsigned arithmetic wraps, which the generator relies on. The seed belongs to the caller and
    // keeps advancing, so reordering calls changes the later shapes.
    seed = seed * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, which a float holds exactly. Dividing by 2^23 and subtracting 1
    // gives a range from -1 to just below 1.
    return (seed >> 8) / 8388608.0f - 1.0f;  // -1..1
  };
  std::vector<V2> pts = {a, b};
  float amp = len(b - a) * roughness;
  // Each level halves the segments, so n levels give 2^n + 1 points: 65 for 6 levels. The end
  // points themselves do not move.
  for (int l = 0; l < levels; ++l) {
    std::vector<V2> next;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      V2 m = (pts[i] + pts[i + 1]) * 0.5f;
      V2 dir = norm(pts[i + 1] - pts[i]);
      next.push_back(pts[i]);
      // Displaces the midpoint at right angles to its segment by at most amp, which shrinks with
      // each level so the fine detail stays small.
      next.push_back(m + V2{-dir.y, dir.x} * (rnd() * amp));
    }
    next.push_back(pts.back());
    pts = next;
    amp *= 0.55f;
  }
  return pts;
}

// Lightning: a white core with a coloured glow around jagged strokes.
Px electric(float dist, float px, Rgb glow, float corePx, float glowPx) {
  // Multiplying by px turns the distance into pixels, so a stroke is equally thick at any picture
  // size.
  float core = 1 - smoothstep(corePx * 0.5f, corePx, dist * px);
  float g = std::exp(-dist * px / glowPx) * 0.85f;
  Rgb c = mix(glow, kWhite, core);
  return Px::of(c, clamp01(std::max(core, g)));
}

Shader boltShader(const json& d) {
  Rgb glow = colorOf(d, "color", "#78aaff");
  uint32_t seed = d.value("seed", 1u);
  // In picture units the long side spans -h..h where h = height / width.
  float aspect = numOf(d, "aspect", 4.0f);
  // Has to come before the branch, which starts on one of its points and continues with the
  // advanced seed.
  std::vector<V2> main = jagged({0, aspect * 0.97f}, {0, -aspect * 0.9f}, 0.12f, 6, seed);
  // Starts at point 21 of 65, about a third of the way down, and ends left or right by the parity
  // of the advanced seed. The 63 draws of the main stroke each flip that parity, so seed 1 is even
  // by now and branches left.
  std::vector<V2> branch =
      jagged(main[main.size() / 3], {0.7f * (seed % 2 ? 1 : -1), 0}, 0.2f, 4, seed);
  float corePx = numOf(d, "corePx", 2.2f), glowPx = numOf(d, "glowPx", 4.0f);
  return [=](V2 p, float px) {
    // The added 0.6 pixel makes the branch seem farther away, which draws it thinner and fainter
    // than the main stroke.
    float dm = sdPolyline(p, main), db = sdPolyline(p, branch) + 0.6f / px;
    return electric(std::min(dm, db), px, glow, corePx, glowPx);
  };
}

Shader zapShader(const json& d) {
  Rgb glow = colorOf(d, "color", "#a090ff");
  uint32_t seed = d.value("seed", 1u);
  int arcs = d.value("arcs", 6);
  std::vector<std::vector<V2>> lines;
  for (int i = 0; i < arcs; ++i) {
    float a = (360.0f * i / arcs + (seed * 37 % 50)) * kPi / 180;
    V2 from = rot({0.15f, 0}, 360.0f * i / arcs + 20.0f * seed);
    V2 to{std::cos(a) * 0.88f, std::sin(a) * 0.88f};
    lines.push_back(jagged(from, to, 0.22f, 5, seed));
  }
  // A crackling loop around the jewel joins the arcs' ends.
  std::vector<V2> loop;
  for (int i = 0; i <= arcs; ++i) {
    float a = (360.0f * i / arcs + (seed * 37 % 50)) * kPi / 180;
    V2 pt{std::cos(a) * 0.88f, std::sin(a) * 0.88f};
    if (!loop.empty()) {
      auto seg = jagged(loop.back(), pt, 0.15f, 3, seed);
      // Skips the segment's first point, because it is already the last point of the loop.
      loop.insert(loop.end(), seg.begin() + 1, seg.end());
    } else {
      loop.push_back(pt);
    }
  }
  float corePx = numOf(d, "corePx", 1.8f), glowPx = numOf(d, "glowPx", 3.5f);
  return [=](V2 p, float px) {
    // Half a pixel of extra distance keeps the loop weaker than the arcs.
    float dist = sdPolyline(p, loop) + 0.5f / px;
    for (const auto& l : lines) dist = std::min(dist, sdPolyline(p, l));
    Px e = electric(dist, px, glow, corePx, glowPx);
    float r2 = dot(p, p);
    Px centre = Px::of(mix(glow, kWhite, 0.5f), 0.5f * std::exp(-r2 / 0.05f));
    return over(e, centre);
  };
}

// Selection marker: a glowing rounded square with brighter corner brackets.
Shader selectFrameShader(const json& d) {
  Rgb color = colorOf(d, "color", "#ffd25a");
  float half = numOf(d, "half", 0.9f), rr = numOf(d, "round", 0.2f);
  return [=](V2 p, float px) {
    // The absolute value turns the filled square's distance into the distance to its outline, from
    // either side.
    float ring = std::fabs(sdBox(p, {0, 0}, {half, half}, rr));
    float thick = 2.2f / px;
    // Corners: within 0.35 of a corner along both axes.
    bool corner = std::fabs(p.x) > half - 0.4f && std::fabs(p.y) > half - 0.4f;
    // The thickness changes abruptly at this limit, which gives the brackets their clear ends.
    if (corner) thick = 3.8f / px;
    float core = 1 - smoothstep(thick * 0.6f, thick, ring);
    float g = std::exp(-ring * px / 3.5f) * 0.8f;
    return Px::of(mix(color, kWhite, core * 0.7f), clamp01(std::max(core, g)));
  };
}

// Hint marker: a soft ring with four chevrons pointing at the jewel.
Shader promptShader(const json& d) {
  Rgb color = colorOf(d, "color", "#b0ffd0");
  float radius = numOf(d, "radius", 0.84f);
  return [=](V2 p, float px) {
    float ringD = std::fabs(len(p) - radius);
    float chev = 1e9f;
    for (int i = 0; i < 4; ++i) {
      // Turning the point instead of the chevron lets one set of coordinates serve the four sides.
      V2 q = rot(p, -90.0f * i);  // into the chevron's frame, pointing down at the centre
      chev = std::min(chev, std::min(sdSegment(q, {-0.16f, 0.98f}, {0, 0.8f}),
                                     sdSegment(q, {0.16f, 0.98f}, {0, 0.8f})));
    }
    float dist = std::min(ringD, chev);
    float core = 1 - smoothstep(1.0f / px, 2.0f / px, dist);
    float g = std::exp(-dist * px / 4.0f) * 0.75f;
    // A faint fill that falls from 0.18 at the centre to nothing at the ring, again with the
    // step's edges from high to low.
    float inner = 0.18f * smoothstep(radius, 0, len(p));
    return Px::of(mix(color, kWhite, core * 0.6f), clamp01(std::max({core, g, inner})));
  };
}

// Particle: a small white star that the emitter tints.
Shader sparkleShader(const json&) {
  return [](V2 p, float) {
    float t = twinkle(p, {0, 0}, 1.0f);
    float halo = std::exp(-dot(p, p) / 0.12f) * 0.6f;
    // White leaves the choice of colour to a later tint. The linear fade brings the alpha to 0 at
    // the unit circle, so the image border never shows.
    return Px::of(kWhite, clamp01(std::max(t, halo)) * clamp01(1 - len(p)));
  };
}

// ---- battle effect pictures ----

// Deterministic hash noise, 0..1.
float hash01(int i, int j, uint32_t seed) {
  // The casts make negative cells well defined, and the multiplications wrap. The same cell and
  // seed therefore give the same value each time.
  uint32_t h = static_cast<uint32_t>(i) * 374761393u + static_cast<uint32_t>(j) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // 24 bits fit a float exactly, and dividing by their largest value includes both 0 and 1.
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFFu) / 16777215.0f;
}
// Smooth value noise on a grid of cell size 1; `period` > 0 wraps x (for angles).
float vnoise(V2 p, uint32_t seed, int period = 0) {
  // Rounds down, not towards zero, so that the fractions stay within 0..1 for negative coordinates
  // as well.
  int ix = static_cast<int>(std::floor(p.x)), iy = static_cast<int>(std::floor(p.y));
  float fx = p.x - ix, fy = p.y - iy;
  auto at = [&](int x, int y) {
    // The remainder of a negative number is negative in C++, so the period is added and reduced
    // again: with period 7, -1 becomes 6.
    if (period > 0) x = ((x % period) + period) % period;
    return hash01(x, y, seed);
  };
  // These weights have zero slope at the grid points, so neighbouring cells join without a visible
  // crease.
  float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
  return mix(mix(at(ix, iy), at(ix + 1, iy), ux), mix(at(ix, iy + 1), at(ix + 1, iy + 1), ux), uy);
}
// Noise around a circle: `lobes` bumps per turn.
float angularNoise(V2 p, int lobes, uint32_t seed) {
  float a = std::atan2(p.y, p.x) / (2 * kPi) + 0.5f;  // 0..1
  // The period equals the number of lobes, so the last cell blends back into the first and no seam
  // shows where the angle jumps from 1 to 0.
  return vnoise({a * lobes, 0.5f}, seed, lobes);
}

// Impact star: rays of seeded lengths around a hot centre, white core in a
// coloured glow.
Shader burstShader(const json& d) {
  Rgb glow = colorOf(d, "color", "#ffd070");
  int rays = d.value("rays", 10);
  uint32_t seed = d.value("seed", 1u);
  std::vector<V2> dirs;
  std::vector<float> lens, widths;
  for (int i = 0; i < rays; ++i) {
    // Even spacing with up to 9 degrees of jitter to either side. Different second arguments to
    // the hash keep a ray's angle and length independent.
    float a = 360.0f * i / rays + (hash01(i, 1, seed) - 0.5f) * 18;
    dirs.push_back(rot({1, 0}, a));
    // Even rays are long, 0.8 to 0.98, and odd ones short, 0.55 to 0.75, which gives the star its
    // alternating points.
    lens.push_back(i % 2 ? 0.55f + 0.2f * hash01(i, 2, seed) : 0.8f + 0.18f * hash01(i, 3, seed));
    widths.push_back(i % 2 ? 0.07f : 0.1f);
  }
  return [=](V2 p, float) {
    float v = 0;
    for (size_t i = 0; i < dirs.size(); ++i) {
      float along = dot(p, dirs[i]);
      // Skips points behind the centre or beyond the tip, where the width formula does not apply.
      if (along <= 0 || along >= lens[i]) continue;
      float across = std::fabs(cross(dirs[i], p));
      // The ray narrows linearly to its tip. The small constant keeps the width above zero for the
      // division below.
      float w = widths[i] * (1 - along / lens[i]) + 0.004f;
      v = std::max(v, std::exp(-across * across / (w * w)));
    }
    float r2 = dot(p, p);
    float centre = std::exp(-r2 / 0.05f);
    float halo = 0.45f * std::exp(-r2 / 0.18f) * clamp01(1 - r2);
    // Squaring makes the white part narrower than the ray itself, so a coloured fringe remains
    // around it.
    float core = std::max(v * v, centre);
    Rgb c = mix(glow, kWhite, clamp01(core * 1.2f));
    return Px::of(c, clamp01(std::max({v, centre, halo})));
  };
}

// A ball of fire: a flickering edge, white-hot core to a red rim, soft glow.
Shader flameBallShader(const json& d) {
  json cs = d.value("colors", json::object());
  Rgb core = colorOf(cs, "core", "#fffbe0"), mid = colorOf(cs, "mid", "#ffc030"),
      outer = colorOf(cs, "outer", "#f04810"), rim = colorOf(cs, "rim", "#901000");
  float radius = numOf(d, "radius", 0.62f);
  uint32_t seed = d.value("seed", 1u);
  return [=](V2 p, float) {
    float r = len(p);
    // The two noises move the edge between 0.86 and 1.26 times the radius, or about 0.53 to 0.78
    // by default. The first makes tongues around the circle and the second breaks them up.
    float edge =
        radius * (0.86f + 0.3f * angularNoise(p, 7, seed) + 0.1f * vnoise(p * 6.0f, seed + 7));
    float t = r / edge;
    // Colour stops at 0, 0.35, 0.7 and 1.1 of the local edge. Because t is relative to that edge,
    // the colours follow the flicker.
    Rgb c = t < 0.35f  ? mix(core, mid, t / 0.35f)
            : t < 0.7f ? mix(mid, outer, (t - 0.35f) / 0.35f)
                       : mix(outer, rim, clamp01((t - 0.7f) / 0.4f));
    float body = 1 - smoothstep(0.85f, 1.05f, t);
    float glow = 0.55f * std::exp(-std::max(0.0f, r - edge * 0.9f) / 0.12f) * clamp01(1 - r);
    Px g = Px::of(outer, glow);
    return over(Px::of(c, body), g);
  };
}

// Claw marks: `marks` curved strokes side by side, from upper left to lower
// right, tapering at both ends.
Shader slashShader(const json& d) {
  Rgb glow = colorOf(d, "color", "#ff3030");
  int marks = d.value("marks", 3);
  float bend = numOf(d, "bend", 0.25f), width = numOf(d, "width", 0.09f);
  std::vector<std::vector<V2>> strokes;
  for (int i = 0; i < marks; ++i) {
    // Spreads the strokes evenly around the middle: three marks get offsets of -0.34, 0 and 0.34.
    float off = (i - (marks - 1) / 2.0f) * 0.34f;
    // The middle stroke is longer. With an even count the integer division picks the lower of the
    // two middle ones.
    float half = i == (marks - 1) / 2 ? 0.85f : 0.7f;
    std::vector<V2> pts;
    for (int k = 0; k <= 32; ++k) {
      float x = -half + 2 * half * k / 32.0f;
      // A parabola that is highest at the stroke's middle and returns to off at both ends. The
      // turn by -40 degrees then makes it run down to the right.
      pts.push_back(rot({x, off + bend * (1 - x * x / (half * half))}, -40));
    }
    strokes.push_back(pts);
  }
  return [=](V2 p, float px) {
    float best = 1e9f, strength = 0;
    for (size_t i = 0; i < strokes.size(); ++i) {
      const auto& v = strokes[i];
      for (size_t k = 0; k + 1 < v.size(); ++k) {
        V2 a = v[k], b = v[k + 1];
        V2 pa = p - a, ba = b - a;
        float h = clamp01(dot(pa, ba) / dot(ba, ba));
        // Position along the whole stroke from 0 to 1, combining the segment's index with the
        // place h inside it.
        float s = (k + h) / (v.size() - 1);
        float taper = std::pow(std::sin(kPi * s), 0.7f);
        // The half pixel keeps the thin ends visible and the divisor above zero.
        float w = width * taper + 0.5f / px;
        // Distance in units of the local width, so 1 means the edge of the stroke wherever it is
        // measured.
        float dist = len(pa - ba * h) / w;
        // The taper of the closest stroke is kept with its distance, so the glow weakens towards
        // the tips.
        if (dist < best) best = dist, strength = taper;
      }
    }
    float core = 1 - smoothstep(0.45f, 1.0f, best);
    float g = std::exp(-best * 0.8f) * 0.85f * strength;
    Rgb c = mix(glow, kWhite, core * 0.9f);
    return Px::of(c, clamp01(std::max(core, g)));
  };
}

// A lumpy rock lit through a bumpy height field.
Shader rockShader(const json& d, const Style& st) {
  Palette pal = paletteOf(d);
  uint32_t seed = d.value("seed", 1u);
  float radius = numOf(d, "radius", 0.78f);
  auto body = [=](V2 q) {
    // The noise moves the edge between 0.72 and 1.12 times the radius. Since the edge varies with
    // the angle, the result only approximates a true distance.
    float edge = radius * (0.72f + 0.4f * angularNoise(q, 5, seed));
    return len(q) - edge;
  };
  return [=](V2 p, float px) {
    float ow = 2.0f / px;
    float dd = body(p);
    Px shadow = shadowOf(
        p, [&](V2 q) { return body(q) - ow; }, {0.04f, -0.07f}, 0.1f, 0.4f);
    if (dd > ow) return shadow;
    if (dd > 0) return over(Px::of(pal.outline), shadow);
    auto height = [&](V2 q) {
      float h = 0.5f * std::sqrt(clamp01(-body(q) / 0.5f));
      // Flat-ish chipped faces: quantised noise.
      h += 0.08f * std::floor(vnoise(q * 2.2f, seed + 3) * 4) / 4;
      h += 0.03f * vnoise(q * 9.0f, seed + 5);
      return h;
    };
    Rgb c = lit(pal, reliefNormal(height, p, px), st, 0.15f, 12);
    float speck = vnoise(p * 14.0f, seed + 9);
    c = scale(c, 0.9f + 0.2f * speck);
    return Px::of(c);
  };
}

// A soft cloud of overlapping round puffs, lighter on top; tinted by the graph.
Shader puffShader(const json& d) {
  int lobes = d.value("lobes", 6);
  uint32_t seed = d.value("seed", 1u);
  std::vector<V2> centres;
  std::vector<float> radii;
  // A fixed puff in the middle fills the hole that the ring of lobes would leave.
  centres.push_back({0, 0});
  radii.push_back(0.5f);
  for (int i = 0; i < lobes; ++i) {
    // Lobes sit 0.36 to 0.46 from the centre and are turned by up to 30 degrees from even spacing.
    V2 c =
        rot({0.36f + 0.1f * hash01(i, 4, seed), 0}, 360.0f * i / lobes + 30 * hash01(i, 5, seed));
    centres.push_back(c);
    radii.push_back(0.3f + 0.14f * hash01(i, 6, seed));
  }
  float soft = numOf(d, "soft", 0.25f);
  return [=](V2 p, float) {
    float dist = 1e9f;
    for (size_t i = 0; i < centres.size(); ++i)
      dist = smin(dist, len(p - centres[i]) - radii[i], 0.15f);
    // The edge fades mostly inwards: full at soft inside the cloud, gone at 0.4 of soft outside
    // it.
    float a = 1 - smoothstep(-soft, soft * 0.4f, dist);
    a *= 0.75f + 0.25f * vnoise(p * 5.0f, seed);
    // Grey only, from 0.7 at the bottom to 1 at the top, so that a tint applied later keeps this
    // shading.
    float shade = 0.7f + 0.3f * clamp01(p.y * 0.6f + 0.6f);
    return Px::of({shade, shade, shade}, clamp01(a) * clamp01(1.15f - len(p)));
  };
}

// Soft glow under a shape whose distance function is given, and the shape
// filled with a vertical gradient, an outline and a light rim.
template <class F>
Px badge(V2 p, float px, F sd, Rgb dark, Rgb light, Rgb outline, Rgb glow, float glowAlpha) {
  float dd = sd(p);
  float ow = 2.0f / px;
  // Inside the shape the distance clamps to 0, so the glow has its full alpha right under the
  // outline and fades outwards from there.
  Px g = Px::of(glow, glowAlpha * std::exp(-std::max(0.0f, dd) / 0.12f));
  if (dd > ow) return g;
  if (dd > 0) return over(Px::of(outline), g);
  Rgb c = mix(dark, light, clamp01(p.y * 0.5f + 0.6f));
  float rim = 1 - smoothstep(1.0f / px, 3.0f / px, -dd);
  c = mix(c, kWhite, rim * 0.55f);
  // A gloss band over the upper half.
  float gloss = smoothstep(0.0f, 0.25f, p.y) * (1 - smoothstep(0.25f, 0.7f, p.y));
  c = mix(c, kWhite, gloss * 0.25f);
  return Px::of(c);
}

Shader plusShader(const json& d) {
  json cs = d.value("colors", json::object());
  Rgb dark = colorOf(cs, "dark", "#0c7a2c"), light = colorOf(cs, "light", "#8cff9c"),
      outline = colorOf(cs, "outline", "#04300e"), glow = colorOf(cs, "glow", "#60ff80");
  float arm = numOf(d, "arm", 0.62f), thick = numOf(d, "thick", 0.22f);
  return [=](V2 p, float px) {
    auto sd = [&](V2 q) {
      // The minimum of two distances is the union of the shapes, here two crossed bars.
      return std::min(sdBox(q, {0, 0}, {arm, thick}, 0.08f), sdBox(q, {0, 0}, {thick, arm}, 0.08f));
    };
    return badge(p, px, sd, dark, light, outline, glow, 0.6f);
  };
}

Shader arrowShader(const json& d) {
  json cs = d.value("colors", json::object());
  Rgb dark = colorOf(cs, "dark", "#a01008"), light = colorOf(cs, "light", "#ffb040"),
      outline = colorOf(cs, "outline", "#400400"), glow = colorOf(cs, "glow", "#ff6020");
  std::vector<V2> head = {{0, 0.9f}, {-0.72f, 0.1f}, {0.72f, 0.1f}};
  return [=](V2 p, float px) {
    auto sd = [&](V2 q) {
      float h = sdPolygon(q, head) - 0.04f;
      // The shaft reaches above the head's base at y = 0.1, so the union leaves no gap between
      // them.
      float shaft = sdBox(q, {0, -0.4f}, {0.3f, 0.54f}, 0.06f);
      return std::min(h, shaft);
    };
    return badge(p, px, sd, dark, light, outline, glow, 0.55f);
  };
}

// A drop of mana: a glossy teardrop pointing up, glowing.
Shader orbShader(const json& d, const Style& st) {
  Palette pal = paletteOf(d);
  Rgb glow = colorOf(d.value("colors", json::object()), "glow", "#60b0ff");
  auto body = [](V2 q) {
    float ball = sdCircle(q, {0, -0.22f}, 0.58f);
    float tip = sdPolygon(q, {{0, 0.88f}, {-0.42f, 0.1f}, {0.42f, 0.1f}});
    return smin(ball, tip, 0.12f);
  };
  return [=](V2 p, float px) {
    float ow = 1.5f / px;
    float dd = body(p);
    Px g = Px::of(glow, 0.6f * std::exp(-std::max(0.0f, dd) / 0.12f));
    if (dd > ow) return g;
    if (dd > 0) return over(Px::of(pal.outline), g);
    // A bulging surface: the normal tilts outwards towards the rim.
    float depth = clamp01(-dd / 0.45f);
    V2 out = norm(p - V2{0, -0.22f});
    float k = 1 - depth;
    // At the rim the normal leans fully outwards with a z of 0.6 before scaling. The lean
    // disappears as depth grows, which makes the drop look round.
    V3 n = norm3({out.x * k, out.y * k, 0.6f + depth});
    Rgb c = lit(pal, n, st, 0.9f, 40);
    c = mix(c, kWhite, twinkle(p, {-0.2f, 0.05f}, 0.28f) * 0.9f);
    return Px::of(c);
  };
}

// A shield bubble: clear inside, bright towards the rim, a faint hex weave
// and a highlight at the upper left.
Shader shieldShader(const json& d) {
  Rgb color = colorOf(d, "color", "#80d8ff");
  float radius = numOf(d, "radius", 0.9f);
  return [=](V2 p, float px) {
    // Distance in units of the radius, so 1 is the rim. The pixel widths below are divided by px *
    // radius to match.
    float r = len(p) / radius;
    if (r > 1.08f) return Px();
    float edge = 1 - smoothstep(1.0f - 1.5f / (px * radius), 1.0f + 1.5f / (px * radius), r);
    // The sixth power keeps the inside clear: 0.05 at the centre, about 0.06 halfway out and 0.65
    // at the rim.
    float fres = std::pow(clamp01(r), 6.0f) * 0.6f + 0.05f;
    // Hexagonal weave: distance to the nearest hexagon edge of a grid.
    V2 q = p * 5.0f;
    // Every second column is shifted by half a cell. For negative columns fmod gives -1, and a
    // shift of -0.5 leaves the same fraction as +0.5.
    V2 a{q.x, q.y * 1.1547f + std::fmod(std::floor(q.x), 2.0f) * 0.5f};
    float fx = a.x - std::floor(a.x), fy = a.y - std::floor(a.y);
    float line = std::min({fx, 1 - fx, fy, 1 - fy});
    float hex = (1 - smoothstep(0.02f, 0.08f, line)) * 0.22f * clamp01(r);
    float ringLine = std::exp(-std::pow((r - 0.97f) * px * radius / 2.2f, 2.0f));
    V2 h = p - V2{-0.38f, 0.42f} * radius;
    float hl = std::exp(-dot(h, h) / 0.03f) * 0.8f;
    // The strongest of the parts wins, and edge then cuts them all off softly at the rim.
    float a_ = clamp01(std::max({fres + hex, ringLine, hl})) * edge;
    Rgb c = mix(color, kWhite, clamp01(ringLine * 0.7f + hl));
    return Px::of(c, a_);
  };
}

// Cracks in the ground: jagged dark fissures from the centre with glowing
// edges, in the colour given.
Shader crackShader(const json& d) {
  Rgb glow = colorOf(d, "color", "#ffa040"), dark = colorOf(d, "dark", "#1a0c04");
  uint32_t seed = d.value("seed", 1u);
  int arms = d.value("arms", 6);
  std::vector<std::vector<V2>> lines;
  for (int i = 0; i < arms; ++i) {
    float a = 360.0f * i / arms + 25 * (hash01(i, 7, seed) - 0.5f);
    float l = 0.7f + 0.25f * hash01(i, 8, seed);
    // The arm goes in first and its branch second. The closure relies on this order, since it
    // tells them apart by even and odd index.
    lines.push_back(jagged({0, 0}, rot({l, 0}, a), 0.2f, 5, seed));
    const auto& m = lines.back();
    // Copied, because adding the branch to lines may move the vectors and invalidate m. With 33
    // points this is the middle one, index 16.
    V2 from = m[m.size() / 2];
    lines.push_back(jagged(from, from + rot({0.3f, 0}, a + (i % 2 ? 35 : -35)), 0.25f, 3, seed));
  }
  return [=](V2 p, float px) {
    float dist = 1e9f;
    for (size_t i = 0; i < lines.size(); ++i) {
      float w = i % 2 ? 0.6f : 1.4f;  // branches thinner
      // Measured in pixels, less a width that shrinks to nothing at the unit circle, so the
      // fissures taper outwards.
      dist = std::min(dist, sdPolyline(p, lines[i]) * px - w * (1 - len(p)));
    }
    float core = 1 - smoothstep(0.6f, 1.6f, dist);
    float g = std::exp(-std::max(0.0f, dist) / 3.0f) * 0.85f;
    // The reverse of the lightning colours: the middle of a fissure is dark and the glow remains
    // at its edges.
    Rgb c = mix(glow, dark, core);
    return Px::of(c, clamp01(std::max(core, g)) * clamp01(1.1f - len(p)));
  };
}

}  // namespace

// Returns false with error set for a bad shape, size or kind, and leaves out untouched. Values of
// the wrong JSON type throw from the library instead.
bool renderPicture(const json& desc, const Style& style, Picture& out, std::string& error) {
  if (!desc.is_object() || !desc.contains("kind") || !desc.contains("size")) {
    error = "a picture needs a 'kind' and a 'size'";
    return false;
  }
  std::string kind = desc["kind"].get<std::string>();
  int w = desc["size"][0].get<int>(), h = desc["size"][1].get<int>();
  // Checked before any shader is built, which also bounds the memory and time a description can
  // ask for.
  if (w <= 0 || h <= 0 || w > 1024 || h > 1024) {
    error = "size must be 1..1024 pixels each way";
    return false;
  }
  Shader sh;
  if (kind == "cut-gem") {
    // The closure shares ownership of the gem, so it lives as long as the shader does. The style
    // is copied for the same reason.
    auto gem = std::make_shared<CutGem>();
    if (!makeCutGem(desc, *gem, error)) return false;
    sh = [gem, style](V2 p, float px) { return gem->shade(p, px, style); };
  } else if (kind == "coin") {
    sh = coinShader(desc, style);
  } else if (kind == "skull") {
    sh = skullShader(desc, style);
  } else if (kind == "magic-box") {
    sh = magicBoxShader(desc, style);
  } else if (kind == "error") {
    sh = errorShader(desc);
  } else if (kind == "cell") {
    sh = cellShader(desc);
  } else if (kind == "glow") {
    sh = glowShader(desc);
  } else if (kind == "ring") {
    sh = ringShader(desc);
  } else if (kind == "bolt") {
    sh = boltShader(desc);
  } else if (kind == "zap") {
    sh = zapShader(desc);
  } else if (kind == "select-frame") {
    sh = selectFrameShader(desc);
  } else if (kind == "prompt") {
    sh = promptShader(desc);
  } else if (kind == "sparkle") {
    sh = sparkleShader(desc);
  } else if (kind == "burst") {
    sh = burstShader(desc);
  } else if (kind == "flame-ball") {
    sh = flameBallShader(desc);
  } else if (kind == "slash") {
    sh = slashShader(desc);
  } else if (kind == "rock") {
    sh = rockShader(desc, style);
  } else if (kind == "puff") {
    sh = puffShader(desc);
  } else if (kind == "plus") {
    sh = plusShader(desc);
  } else if (kind == "arrow") {
    sh = arrowShader(desc);
  } else if (kind == "orb") {
    sh = orbShader(desc, style);
  } else if (kind == "shield") {
    sh = shieldShader(desc);
  } else if (kind == "crack") {
    sh = crackShader(desc);
  } else if (kind == "ui") {
    // The assignment is intended: an empty shader counts as failure, and error has been passed
    // along for the reason.
    if (!(sh = uiShader(desc, error))) return false;
  } else {
    error = "unknown kind '" + kind + "'";
    return false;
  }
  // Large smooth pictures (backdrops) may ask for fewer samples.
  out = render(w, h, desc.value("supersample", style.supersample), sh);
  return true;
}

void addGlint(Picture& pic, float t, float strength) {
  // Half the shorter side is one unit on both axes, so the band keeps its 45-degree slant in
  // pictures that are not square.
  float unit = std::min(pic.w, pic.h) / 2.0f;
  // Moves the band from the upper left at t = 0 to the lower right at t = 1. At 0.5 it passes
  // through the centre.
  float pos = mix(-1.0f, 1.0f, t);  // t in (0, 1) keeps the band on the body
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      Px& p = pic.at(x, y);
      if (p.a < 0.9f) continue;  // only the body, not the shadow or glow
      // Uses the pixel's centre and flips y, because rows count downwards while picture units
      // point up.
      V2 q{(x + 0.5f - pic.w / 2.0f) / unit, (pic.h / 2.0f - y - 0.5f) / unit};
      float b = (q.x - q.y) * 0.7071f - pos;
      float k = strength * std::exp(-b * b / 0.02f) * p.a;
      // Colours are stored multiplied by alpha, so white at this pixel is p.a and not 1. Alpha
      // itself stays as it was.
      p.r = mix(p.r, p.a, k), p.g = mix(p.g, p.a, k), p.b = mix(p.b, p.a, k);
    }
}

}  // namespace artgen
