#pragma once
// The one place that decides how GL is declared: GLEW loads every entry point past 1.1.
#include <GL/glew.h>
