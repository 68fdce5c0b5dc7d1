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

#include "debris/DebrisMaterial.h"
#include "debris/DebrisRenderPass.h"
#include "gpu/FramePass.h"
#include "gpu/PassPrelude.h"
#include "gpu/TextureUnits.h"
#include "platform/Platform.h"
#include "sdk/ffglex/FFGLLog.h"
#include "sdk/ffglex/FFGLShader.h"
#include "sdk/ffglex/ProgramCache.h"

#include <cstddef>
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

// A uniform is one GLSL line and one member of the pass's uniforms, side by side.
const char kGainFS[] = "uniform sampler2D src;\n"
                       "uniform float gain;\n"
                       "uniform vec2 offset;\n"
                       "void main() { fragColor = texture(src, uv) * gain + vec4(offset, 0.0, "
                       "0.0); }\n";
struct GainInputs : ffglex::ProgramInputs {
    ffglex::Sampler src{this, "src", 0};
};
struct GainUniforms : ffglex::ProgramUniforms {
    ffglex::FloatUniform gain{this, "gain"};
    ffglex::Vec2Uniform offset{this, "offset"};
};
// What a pass may get wrong: a member its program lacks, optional or not, and one it declares
// with another type.
struct MisspeltUniforms : GainUniforms {
    ffglex::FloatUniform gian{this, "gian"};
};
struct OptionalUniforms : GainUniforms {
    ffglex::FloatUniform gian{this, "gian", true};
};
struct RetypedUniforms : ffglex::ProgramUniforms {
    ffglex::Vec2Uniform gain{this, "gain"};
};

class ProgramTables : public testing_support::GLSuiteTest {};

// Members set the program's uniforms: the pixels are the input times gain plus offset. Each fault
// is one line naming the program and the member, however many frames draw.
TEST_F(ProgramTables, MembersSetTheirUniformsAndFaultsAreReportedOnceNamingTheProgram) {
    const GainInputs inputs;
    const GainUniforms gain, other;
    const MisspeltUniforms misspelt;
    const OptionalUniforms optional;
    const RetypedUniforms retyped;
    const struct {
        const char* label;
        const ffglex::ProgramUniforms& uniforms;
        const GainUniforms* set; // what the draw sets, from these or another pass's uniforms
        std::vector<std::string> reports;
    } cases[] = {
        {"SetsMembers", gain, &gain, {}},
        {"SetsAnotherTable",
         gain,
         &other,
         {"Not in the pass's table: [SetsAnotherTable] gain",
          "Not in the pass's table: [SetsAnotherTable] offset"}},
        {"ListsMissing", misspelt, &misspelt, {"Uniform not in program: [ListsMissing] gian"}},
        {"ListsOptional", optional, &optional, {}},
        {"ListsOtherType",
         retyped,
         nullptr,
         {"Uniform of another type in program: [ListsOtherType] gain"}},
    };
    ffglex::FFGLFBO input, target;
    ASSERT_TRUE(input.Create(4, 4, GL_RGBA8) && target.Create(4, 4, GL_RGBA8));
    glBindFramebuffer(GL_FRAMEBUFFER, input.fbo);
    glClearColor(0.4f, 0.6f, 0.8f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::HostLogLines log(ffglex::SetHostLogCallback);
        ffglex::FFGLShader program;
        const ffglex::ProgramTable table = {&inputs, &c.uniforms};
        EXPECT_TRUE(program.Compile(fx::PassSources(c.label, fx::FixedPass(kGainFS), table)));
        for (int frame = 0; frame < 3; ++frame)
            fx::DrawPass(quad, target, program, {{inputs.src, input.texture}},
                         [&](ffglex::FFGLShader& p) {
                             if (c.set) {
                                 p.Set(c.set->gain, 0.5f);
                                 p.Set(c.set->offset, 0.25f, 0.125f);
                             }
                         });
        unsigned char pixel[4] = {};
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        if (c.set == &gain) {
            const float want[4] = {0.45f, 0.425f, 0.4f, 0.5f};
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(pixel[k] / 255.f, want[k], 1.5f / 255.f) << k;
        }
        const std::string output = log.TakeText();
        program.FreeGLResources();
        EXPECT_EQ(LinesWith(output, std::string("[") + c.label), c.reports) << output;
    }
    input.Release();
    target.Release();
}

// A debris walk with a line 3 of its own shader part that does not compile.
ffglex::ShaderSource BrokenDebrisWalk() {
    ffglex::ShaderSource walk = fx::debris::DebrisRenderPass::WalkText(-1);
    std::string& text = walk.parts.back().text;
    text.insert(text.find('\n', text.find('\n') + 1) + 1, "float broken = undeclaredDebris;\n");
    return walk;
}

// Build failures name the program, the stage or the link, and a compile error's part and line.
TEST_F(ProgramTables, BuildFailuresNameTheProgramAndTellCompileFromLink) {
    const ffglex::ProgramTable none;
    const struct {
        const char* label;
        ffglex::ShaderSource fragment;
        const char* start;
    } cases[] = {
        {"Undeclared", fx::FixedPass("void main() { fragColor = vec4(undeclaredGain); }\n"),
         "Fragment Shader error: [Undeclared] body:1("},
        {"DebrisWalk any shape", BrokenDebrisWalk(),
         "Fragment Shader error: [DebrisWalk any shape] DebrisRenderShader:3("},
        // Compiles, but no stage defines the function it calls.
        {"Unlinked", fx::FixedPass("float gain();\nvoid main() { fragColor = vec4(gain()); }\n"),
         "Link error: [Unlinked] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::HostLogLines log(ffglex::SetHostLogCallback);
        ffglex::FFGLShader program;
        EXPECT_FALSE(program.Compile(fx::PassSources(c.label, c.fragment, none)));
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
        // What the initialisation left for later, as the frames that follow start it.
        while (ffglex::ProgramCache::StartNext(ffglex::CurrentGLContextId())) {
        }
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

// Every uniform a pass's program declares is a member of its inputs or its uniforms, of the
// type the GLSL gives it, or of the block its table names; and the program carries its label for
// debuggers. The effect program's table is left out: the SDK sets an effect's own uniforms by
// name.
TEST_F(FirstInstance, DeclaresEveryUniformAsAMemberAndCarriesItsLabel) {
    int checked = 0;
    for (const ffglex::ProgramLabel& program :
         ffglex::ProgramCache::Labels(ffglex::CurrentGLContextId())) {
        SCOPED_TRACE(program.label);
        ASSERT_TRUE(glIsProgram(program.program));
        char label[128] = {};
        glGetObjectLabel(GL_PROGRAM, program.program, sizeof label, nullptr, label);
        EXPECT_EQ(program.label, label);
        if (!program.table || program.table == &fx::kEffectProgramTable)
            continue;
        std::map<std::string, GLenum> members;
        if (program.table->inputs)
            for (const ffglex::SamplerUnit& sampler : program.table->inputs->samplers)
                members[sampler.name] = GL_SAMPLER_2D;
        if (program.table->uniforms)
            for (const ffglex::UniformName& uniform : program.table->uniforms->uniforms)
                members[uniform.name] = ffglex::GLType(uniform.type);
        GLint count = 0;
        glGetProgramiv(program.program, GL_ACTIVE_UNIFORMS, &count);
        for (GLuint i = 0; i < static_cast<GLuint>(count); ++i) {
            char name[64] = {};
            GLint size = 0;
            GLenum type = GL_NONE;
            glGetActiveUniform(program.program, i, sizeof name, nullptr, &size, &type, name);
            GLint block = -1;
            glGetActiveUniformsiv(program.program, 1, &i, GL_UNIFORM_BLOCK_INDEX, &block);
            if (block >= 0) {
                char blockName[64] = {};
                glGetActiveUniformBlockName(program.program, static_cast<GLuint>(block),
                                            sizeof blockName, nullptr, blockName);
                ASSERT_NE(program.table->block, nullptr) << name << " is in a block";
                EXPECT_STREQ(program.table->block->name, blockName) << name;
                continue;
            }
            auto member = members.find(name);
            if (member == members.end())
                ADD_FAILURE() << name << " is declared but no member";
            else
                EXPECT_EQ(member->second, type) << name;
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
}

// The debris material block is the C++ record field for field: each member at the record's
// offset of the field of its name, the block no larger than the buffer bound for it.
TEST_F(FirstInstance, LaysTheMaterialBlockOutAsTheRecord) {
    using Material = fx::debris::DebrisMaterial;
    const std::map<std::string, size_t> offsets = {
        {"mG", offsetof(Material, mG)},
        {"mTau", offsetof(Material, mTau)},
        {"mInherit", offsetof(Material, mInherit)},
        {"mPop", offsetof(Material, mPop)},
        {"mSpin", offsetof(Material, mSpin)},
        {"mFlutA", offsetof(Material, mFlutA)},
        {"mFlutW", offsetof(Material, mFlutW)},
        {"mStretch", offsetof(Material, mStretch)},
        {"mExpand", offsetof(Material, mExpand)},
        {"mTwinkle", offsetof(Material, mTwinkle)},
        {"mAdditive", offsetof(Material, mAdditive)},
        {"mLife", offsetof(Material, mLife)},
        {"mSizeMin", offsetof(Material, mSizeMin)},
        {"mSizeMax", offsetof(Material, mSizeMax)},
        {"mSpawn", offsetof(Material, mSpawn)},
        {"mDrip", offsetof(Material, mDrip)},
        {"mQuant", offsetof(Material, mQuant)},
        {"mTurb", offsetof(Material, mTurb)},
        {"mShape", offsetof(Material, mShape)},
        {"mSizeBy", offsetof(Material, mSizeBy)},
        {"mRest", offsetof(Material, mRest)},
        {"mFric", offsetof(Material, mFric)},
        {"mCollide", offsetof(Material, mCollide)},
    };
    GLuint simulation = 0;
    for (const ffglex::ProgramLabel& program :
         ffglex::ProgramCache::Labels(ffglex::CurrentGLContextId()))
        if (program.label == "DebrisSimulation")
            simulation = program.program;
    ASSERT_NE(simulation, 0u);
    const GLuint block = glGetUniformBlockIndex(simulation, "DebrisMaterialBlock");
    ASSERT_NE(block, GL_INVALID_INDEX);
    GLint size = 0, count = 0;
    glGetActiveUniformBlockiv(simulation, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    glGetActiveUniformBlockiv(simulation, block, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &count);
    EXPECT_LE(static_cast<size_t>(size), fx::debris::kMaterialBlockSize);
    EXPECT_EQ(static_cast<size_t>(count), offsets.size());
    std::vector<GLint> members(static_cast<size_t>(count));
    glGetActiveUniformBlockiv(simulation, block, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES,
                              members.data());
    for (const GLint member : members) {
        const GLuint index = static_cast<GLuint>(member);
        char name[64] = {};
        glGetActiveUniformName(simulation, index, sizeof name, nullptr, name);
        GLint offset = -1;
        glGetActiveUniformsiv(simulation, 1, &index, GL_UNIFORM_OFFSET, &offset);
        auto field = offsets.find(name);
        if (field == offsets.end())
            ADD_FAILURE() << name << " is no field of the record";
        else
            EXPECT_EQ(static_cast<size_t>(offset), field->second) << name;
    }
}

// "0-1, 3-12, 15": the units a table gives its samplers.
std::string UnitRanges(const ffglex::ProgramTable* table) {
    std::set<GLuint> units;
    if (table && table->inputs)
        for (const ffglex::SamplerUnit& sampler : table->inputs->samplers)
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
