// The frame's parameter record: its defaults are the parameter table's, for every parameter and
// every kind of effect, and a frame reads the host's value wherever the effect declared one.
#include "framework/FrameParams.h"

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

} // namespace
