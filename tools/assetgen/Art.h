// The drawing of every picture, looked up by its file name. Each ArtX.cpp
// adds the pictures of one part of the game.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "Canvas.h"

namespace quib::art {

// Draws the whole picture onto a canvas already sized to it.
using DrawFunction = std::function<void(Canvas&)>;
using DrawerTable = std::map<std::string, DrawFunction>;

void addCourseArt(DrawerTable& table);
void addPlayerArt(DrawerTable& table);
void addPlayScreenArt(DrawerTable& table);
void addTitleArt(DrawerTable& table);
void addScreenArt(DrawerTable& table);
// The pictures handed to the host with a post, keyed by their path.
void addPostArt(DrawerTable& table);

// The steering panel in its own 320 x 120 frame (top-left origin); shared
// with the how-to-play drawing, which lights one pad.
void drawSteeringPanel(cairo_t* cr, int litPad);

// Every picture of the manifest and every post picture.
const DrawerTable& pictureDrawers();

}  // namespace quib::art
