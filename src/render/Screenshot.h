#pragma once
// Screenshot: the window's frame (the game's view, without the bars around it) as a PNG file,
// written next to its final name and renamed over it, so a half-written picture never stays.

#include <string>
#include <vector>

#include "render/Window.h"

namespace vx::render {

// RGB rows from the current back buffer, top row first.
std::vector<unsigned char> ReadViewPixels(const Viewport& vp);
// Encodes RGB pixels (top row first) as PNG into `path`; false with a reason on failure.
bool WritePng(const std::string& path, const std::vector<unsigned char>& rgb, int width, int height, std::string* error);

}  // namespace vx::render
