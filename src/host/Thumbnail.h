#pragma once
// The effect's picture for a host's effect browser.
#include "sdk/FFGLPluginInfo.h"

// Decoded on first use from the PNG embedded at build time; null if it cannot be decoded.
const PluginThumbnail* NegalumeThumbnail();
