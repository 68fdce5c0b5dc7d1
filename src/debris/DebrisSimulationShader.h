#pragma once
// Fragment body of the debris simulation program; it follows "#version 410 core" and the
// shared debris GLSL.
namespace fx::debris {

extern const char kDebrisSimulationFS[];

} // namespace fx::debris
