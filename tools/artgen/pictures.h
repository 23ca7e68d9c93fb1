// The picture kinds the art generator knows: how a cut gem, a coin, a skull,
// a magic box, the board tiles and the effect pictures are drawn. Each kind
// is a shader built from the picture's description in art.json, so colours,
// sizes and cuts are edited there; the drawing rules live here.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "raster.h"

namespace artgen {

struct Style {
  V3 light{-0.45f, 0.6f, 0.65f};  // towards the light, y up, z out of the screen
  int supersample = 5;
};

// Renders one picture from its description (`kind`, `size` and the kind's
// own keys). False and `error` set when the description is unusable.
bool renderPicture(const nlohmann::json& desc, const Style& style, Picture& out,
                   std::string& error);

// A bright diagonal band moved across the picture's opaque part; `t` from 0
// (band off the left) to 1 (off the right). Used for the glint animations.
void addGlint(Picture& pic, float t, float strength);

// The "figure" kind (creatures.cpp): draws the figures of `art` into `out`, taking them out.
bool renderFigures(nlohmann::json& art, const Style& style, std::map<std::string, Picture>& out);

// The UI kit (ui_pictures.cpp): kind "ui", layered shapes in pixels. Empty
// with `error` set when the description is unusable.
Shader uiShader(const nlohmann::json& desc, std::string& error);
// Expands a source's palette names, parts and button states in place, so its
// pictures are plain descriptions. Sources without them pass unchanged.
bool prepareKitSource(nlohmann::json& doc, std::string& error);

}  // namespace artgen
