// The frame's parameter record: its defaults are the parameter table's, for every parameter and
// every kind of effect, and a frame reads the host's value wherever the effect declared one.
#include "framework/FrameParams.h"
#include "framework/FrameworkParams.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

TEST(FrameParams, DefaultsAreTheTablesForEveryParameter) {
    for (const int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        const fx::FrameParams defaults = fx::FrameParams::Defaults(kind);
        const fx::FrameParams undeclared =
            fx::FrameParams::Read([](const char*) { return std::optional<float>(); }, kind);
        for (const fx::FrameworkParam& row : fx::FrameworkParamTable()) {
            SCOPED_TRACE(row.name);
            float fx::FrameParams::*field = fx::FrameParams::Field(row.name);
            ASSERT_NE(field, nullptr) << "the record has no field for it";
            const float wanted = fx::MakeFrameworkParam(row, kind)->GetValue();
            EXPECT_EQ(defaults.*field, wanted);
            EXPECT_EQ(undeclared.*field, wanted);
        }
    }
}

TEST(FrameParams, ReadsTheDeclaredValues) {
    std::map<std::string, std::shared_ptr<ffglqs::ParamRange>> declared;
    for (const fx::FrameworkParam& row : fx::FrameworkParamTable()) {
        declared[row.name] = fx::MakeFrameworkParam(row, 0);
        declared[row.name]->SetValue(row.options.empty() ? 0.37f : 1.f);
    }
    const fx::FrameParams read = fx::FrameParams::Read(
        [&](const char* name) -> std::optional<float> {
            auto found = declared.find(name);
            if (found == declared.end())
                return std::nullopt;
            return found->second->GetValue();
        },
        0);
    for (const fx::FrameworkParam& row : fx::FrameworkParamTable())
        EXPECT_EQ(read.*fx::FrameParams::Field(row.name), declared[row.name]->GetValue())
            << row.name;
}

// The effect's relief amount comes with the framework's parameters, from the same reading: the
// relief switch of the main variant sees it, and an effect without it reads 0.
TEST(FrameParams, ReadsTheEffectsVolume3DWithTheRest) {
    const struct {
        std::optional<float> declared;
        float wanted;
    } cases[] = {{0.5f, 0.5f}, {std::nullopt, 0.f}};
    for (const auto& c : cases) {
        const fx::FrameParams read = fx::FrameParams::Read(
            [&](const char* name) -> std::optional<float> {
                return std::string(name) == fx::params::kVolume3D ? c.declared : std::nullopt;
            },
            0);
        EXPECT_EQ(read.volume3D, c.wanted);
        EXPECT_EQ(read.*fx::FrameParams::Field(fx::params::kVolume3D), c.wanted);
    }
}

} // namespace
