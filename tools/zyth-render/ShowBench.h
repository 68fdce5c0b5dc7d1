#pragma once
// zyth-render --bench --show: the longest single call of a show in which instances join while
// the first one plays, the cost a host's frame sees when a performer adds the effect.
#include "Bench.h"

namespace zyth_render {

// Instances after the first join at these frames of the show, on the same GL context.
const int kShowJoinFrames[] = {20, 40};
const int kShowFrames = 60;

// Renders the show, times every instantiate and process call and prints the figures; returns
// the exit status.
int RunShowBench(const BenchRequest& request);

} // namespace zyth_render
