// Each pass's program is set through the pass's table, resolved once after linking: a name the
// table does not list, or one the program lacks and the table does not call optional, is
// reported in one line naming the program, however many frames set it. Build failures name the
// program and tell a stage's compile from the link. The shipped module's own tables match their
// programs, and the first instance on a context builds each of its programs once.
#include "SyntheticDancer.h"
#include "modules/MemoryEffect.h"
#include "support/GLSuiteTest.h"
#include "support/HostLogLines.h"
#include "support/ModuleFixture.h"

#include "gpu/FramePass.h"
#include "gpu/PassPrelude.h"
#include "platform/Platform.h"
#include "sdk/ffglex/FFGLLog.h"
#include "sdk/ffglex/FFGLShader.h"
#include "sdk/ffglex/ProgramCache.h"

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Lines of the captured output that contain `part`.
std::vector<std::string> LinesWith(const std::string& output, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
    return lines;
}

const char kGainFS[] = "uniform sampler2D src;\n"
                       "uniform float gain;\n"
                       "void main() { fragColor = texture(src, uv) * gain; }\n";

class ProgramTables : public testing_support::GLSuiteTest {};

TEST_F(ProgramTables, AMisspeltUniformIsReportedOnceNamingTheProgram) {
    const ffglex::ProgramTable listed = {{{"src", 0}}, {{"gain"}}};
    const ffglex::ProgramTable misspeltInTable = {{{"src", 0}}, {{"gian"}}};
    const ffglex::ProgramTable optional = {{{"src", 0}}, {{"gain"}, {"gian", true}}};
    const struct {
        const char* label;
        const ffglex::ProgramTable& table;
        const char* setName;
        const char* report; // empty: none
    } cases[] = {
        {"SetsUnlisted", listed, "gian", "Not in the pass's table: [SetsUnlisted] gian"},
        {"ListsMissing", misspeltInTable, "gian", "Uniform not in program: [ListsMissing] gian"},
        {"ListsOptional", optional, "gian", ""},
        {"SetsListed", listed, "gain", ""},
    };
    ffglex::FFGLFBO input, target;
    ASSERT_TRUE(input.Create(4, 4, GL_RGBA8) && target.Create(4, 4, GL_RGBA8));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::HostLogLines log(ffglex::SetHostLogCallback);
        ffglex::FFGLShader program;
        EXPECT_TRUE(program.Compile(fx::PassSources(c.label, fx::FixedPass(kGainFS), c.table)));
        for (int frame = 0; frame < 3; ++frame)
            fx::DrawPass(quad, target, program, {{"src", input.texture}},
                         [&](ffglex::FFGLShader& p) { p.Set(c.setName, 0.5f); });
        const std::string output = log.TakeText();
        program.FreeGLResources();
        const std::vector<std::string> reports = LinesWith(output, std::string("[") + c.label);
        if (*c.report) {
            ASSERT_EQ(reports.size(), 1u) << output;
            EXPECT_EQ(reports[0], c.report);
        } else {
            EXPECT_TRUE(reports.empty()) << output;
        }
    }
    input.Release();
    target.Release();
}

TEST_F(ProgramTables, BuildFailuresNameTheProgramAndTellCompileFromLink) {
    const ffglex::ProgramTable none;
    const struct {
        const char* label;
        const char* body;
        const char* start;
    } cases[] = {
        {"Undeclared", "void main() { fragColor = vec4(undeclaredGain); }\n",
         "Fragment Shader error: [Undeclared] "},
        // Compiles, but no stage defines the function it calls.
        {"Unlinked", "float gain();\nvoid main() { fragColor = vec4(gain()); }\n",
         "Link error: [Unlinked] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::HostLogLines log(ffglex::SetHostLogCallback);
        ffglex::FFGLShader program;
        EXPECT_FALSE(program.Compile(fx::PassSources(c.label, fx::FixedPass(c.body), none)));
        const std::string output = log.TakeText();
        const std::vector<std::string> lines = LinesWith(output, "");
        ASSERT_EQ(lines.size(), 1u) << output;
        EXPECT_EQ(lines[0].rfind(c.start, 0), 0u) << lines[0];
    }
}

// The memory effect (the framework's every stage, debris and main variants) initialised as the
// first instance on a fresh context.
class FirstInstance : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context = hostkit::GLContext::Create(&error);
        ASSERT_TRUE(context) << error;
        FFGLViewportStruct viewport{0, 0, 64, 36};
        const int before = ffglex::ProgramCache::Builds();
        ASSERT_EQ(effect.InitGL(&viewport), FF_SUCCESS);
        builds = ffglex::ProgramCache::Builds() - before;
    }
    void TearDown() override { effect.DeInitGL(); }

    std::unique_ptr<hostkit::GLContext> context;
    MemoryEffect effect;
    int builds = 0; // started by the GL initialisation
};

// GL initialisation builds each program the instance uses exactly once, so builds and distinct
// programs agree.
TEST_F(FirstInstance, BuildsEachProgramOnce) {
    const size_t programs = ffglex::ProgramCache::Keys(ffglex::CurrentGLContextId()).size();
    EXPECT_GT(programs, 10u);
    EXPECT_EQ(static_cast<size_t>(builds), programs);
}

// "0-1, 3-12, 15": the units a table gives its samplers.
std::string UnitRanges(const ffglex::ProgramTable* table) {
    std::set<GLuint> units;
    for (const ffglex::SamplerUnit& sampler :
         table ? table->samplers : std::vector<ffglex::SamplerUnit>())
        units.insert(sampler.unit);
    std::string text;
    for (auto at = units.begin(); at != units.end();) {
        GLuint first = *at, last = *at;
        while (++at != units.end() && *at == last + 1)
            last = *at;
        text += (text.empty() ? "" : ", ") + std::to_string(first) +
                (last > first ? "-" + std::to_string(last) : "");
    }
    return text;
}

// The rows of the framework index's program table: program name to its units column.
std::map<std::string, std::string> IndexedUnits() {
    std::ifstream readme(std::string(ZYTH_SOURCE_DIR) + "/framework/README.md");
    std::map<std::string, std::string> rows;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("## ", 0) == 0)
            inTable = line == "## Program index";
        if (!inTable || line.rfind("| `", 0) != 0)
            continue;
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');)
            cells.push_back(
                cell.substr(cell.find_first_not_of(' '),
                            cell.find_last_not_of(' ') - cell.find_first_not_of(' ') + 1));
        if (cells.size() >= 3)
            rows[cells[0].substr(1, cells[0].size() - 2)] = cells[2];
    }
    return rows;
}

// The framework index names every program an instance builds, by the first word of its label,
// with the units its table gives it, and names no other.
TEST_F(FirstInstance, IsIndexedProgramByProgramWithItsUnits) {
    std::map<std::string, std::string> built;
    for (const ffglex::ProgramLabel& program :
         ffglex::ProgramCache::Labels(ffglex::CurrentGLContextId()))
        built[program.label.substr(0, program.label.find(' '))] = UnitRanges(program.table);
    const std::map<std::string, std::string> indexed = IndexedUnits();
    ASSERT_FALSE(indexed.empty()) << "no program table in src/framework/README.md";
    for (const auto& [name, units] : built) {
        auto row = indexed.find(name);
        if (row == indexed.end())
            ADD_FAILURE() << name << " is missing from the index";
        else
            EXPECT_EQ(row->second, units) << name;
    }
    for (const auto& row : indexed)
        EXPECT_TRUE(built.count(row.first)) << row.first << " is built by no instance";
}

// Every stage, the debris walks and the main variants of the shipped effect, through frames
// that switch them on: no table names anything its program lacks, no pass sets anything its
// table lacks, and nothing falls back.
class ShippedTables : public testing_support::ModuleTest {};

TEST_F(ShippedTables, MatchTheirPrograms) {
    LoadModule(testing_support::ShippedModulePath());
    const int width = 96, height = 54;
    hostkit::HostFramebuffer target;
    ASSERT_TRUE(target.Create(width, height, GL_RGBA8));
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(hostkit::DancerFrame(width, height, 0.0)));
    testing_support::HostLogLines log(*module);
    void* instance = host->Instantiate(width, height);
    ASSERT_NE(instance, nullptr);
    const std::vector<std::vector<std::pair<const char*, float>>> looks = {
        {},
        {{"Motion_Mode", 1.f}, {"Studio_3D", 1.f}, {"Volume_3D", 1.f}, {"Render_Scale", 3.f}},
        {{"Material", 3.f}, {"Debris", 1.f}, {"Scope", 0.f}, {"Mask_Source", 1.f}},
        {{"Material", 10.f}, {"Inertia", 0.f}, {"Edge_Smooth", 0.f}, {"Render_Scale", 1.f}},
    };
    double seconds = 0.0;
    for (const auto& look : looks) {
        for (const auto& [name, value] : look)
            EXPECT_TRUE(host->SetParameter(instance, ParamIndex(name), value)) << name;
        for (int frame = 0; frame < 3; ++frame) {
            seconds += 1.0 / 30.0;
            input.Upload(hostkit::DancerFrame(width, height, seconds));
            EXPECT_TRUE(host->SetTime(instance, seconds));
            EXPECT_TRUE(host->Process(instance, &input, target));
        }
    }
    EXPECT_TRUE(host->Deinstantiate(instance));
    const std::string output = log.TakeText();
    for (const char* report : {"not in program", "Not in the pass's table", "Fallback", "error: ["})
        EXPECT_TRUE(LinesWith(output, report).empty()) << output;
    input.Release();
    target.Release();
}

} // namespace
