#pragma once
// A test suite that shares one headless GL context and draws with one screen quad. A fixture
// that adds to SetUp calls this SetUp first and stops on its fatal failure; one that adds to
// TearDown calls this TearDown last.
#include "GLContext.h"

#include "sdk/ffglex/FFGLScreenQuad.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testing_support {

class GLSuiteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { context = hostkit::GLContext::Create(&contextError); }
    static void TearDownTestSuite() { context.reset(); }

    void SetUp() override {
        ASSERT_TRUE(context) << contextError;
        ASSERT_TRUE(quad.Initialise());
    }
    void TearDown() override { quad.Release(); }

    ffglex::FFGLScreenQuad quad;

private:
    static inline std::unique_ptr<hostkit::GLContext> context;
    static inline std::string contextError;
};

} // namespace testing_support
