#pragma once
// GLSL shared by the debris simulation, atlas and render programs: the per-piece hash and the
// state fetches. Each debris fragment text starts with "#version 410 core", then this text.
namespace fx::debris {

extern const char kDebrisCommonGlsl[];

} // namespace fx::debris
