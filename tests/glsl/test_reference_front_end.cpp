// Every program text through glslangValidator, the Khronos reference front end, as OpenGL GLSL
// (no SPIR-V target) with the stages of each program linked: it holds a text to the letter of
// its #version where Mesa is lenient, so what passes here compiles on other drivers too.
#include "glsl/ProgramTexts.h"
#include "support/ScopedEnvironment.h"
#include "support/ShellQuote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include <sys/wait.h>

namespace glsl_texts {
void PrintTo(const ProgramText& text, std::ostream* os) {
    *os << text.name;
}
} // namespace glsl_texts

namespace {

using glsl_texts::ProgramText;
using testing_support::ShellQuoted;

struct Verdict {
    int status = -1;
    std::string output;
};

// The stage of each file is told by its extension.
Verdict Validate(const ProgramText& program) {
    testing_support::TemporaryFolder folder;
    const auto vertex = folder.path / (program.name + ".vert");
    const auto fragment = folder.path / (program.name + ".frag");
    const auto output = folder.path / "output";
    std::ofstream(vertex) << program.vertex;
    std::ofstream(fragment) << program.fragment;
    const std::string command =
        ShellQuoted(ZYTH_GLSLANG_VALIDATOR) + " -l " + ShellQuoted(vertex.string()) + " " +
        ShellQuoted(fragment.string()) + " >" + ShellQuoted(output.string()) + " 2>&1";
    Verdict verdict;
    const int status = std::system(command.c_str());
    verdict.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(output);
    std::stringstream text;
    text << file.rdbuf();
    verdict.output = program.fragmentParts.NameLines(text.str());
    return verdict;
}

class ReferenceFrontEnd : public ::testing::TestWithParam<ProgramText> {};

TEST_P(ReferenceFrontEnd, AcceptsTheProgram) {
    const ProgramText& program = GetParam();
    const Verdict verdict = Validate(program);
    EXPECT_EQ(verdict.status, 0) << "glslangValidator rejects the program " << program.name << ":\n"
                                 << verdict.output;
}

INSTANTIATE_TEST_SUITE_P(Programs, ReferenceFrontEnd,
                         ::testing::ValuesIn(glsl_texts::AllProgramTexts()),
                         [](const ::testing::TestParamInfo<ProgramText>& info) {
                             return info.param.name;
                         });

// The options above must reject what some driver would: an implicit float-to-int conversion
// in a real text, reported with the part of the text (the wrapper main, source string 4 of its
// `#line` markers) by its name and the line within that part.
TEST(ReferenceFrontEndOptions, RejectAnImplicitFloatToIntConversionNamingTheLine) {
    ProgramText program = glsl_texts::AllProgramTexts().front();
    program.name = "not_portable";
    const std::string main = "void main() {";
    const size_t at = program.fragment.rfind(main);
    ASSERT_NE(at, std::string::npos);
    const std::string marker = "#line 400001 4\n";
    const size_t part = program.fragment.rfind(marker, at);
    ASSERT_NE(part, std::string::npos);
    program.fragment.insert(at + main.size(), "\n    int notPortable = 1.0;");
    const auto line = std::count(program.fragment.begin() + part + marker.size(),
                                 program.fragment.begin() + at, '\n') +
                      2;
    const Verdict verdict = Validate(program);
    EXPECT_NE(verdict.status, 0) << verdict.output;
    EXPECT_NE(
        verdict.output.find("ERROR: wrapper:" + std::to_string(line) + ": '=' :  cannot convert"),
        std::string::npos)
        << "line " << line << ":\n"
        << verdict.output;
}

} // namespace
