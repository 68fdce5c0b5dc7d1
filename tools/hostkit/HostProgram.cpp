/*
 * Compiles two shaders and links them into a program, cleaning up whatever was made when a step
 * fails. The first failure fills *error and ends the work, so the caller sees the log of the step
 * that broke.
 */
#include "HostProgram.h"

namespace hostkit {

namespace {
std::string infoLog(GLuint object, bool shader) {
    // The driver cuts a log longer than the buffer and terminates it.
    char text[1024] = "";
    if (shader)
        glGetShaderInfoLog(object, sizeof text, nullptr, text);
    else
        glGetProgramInfoLog(object, sizeof text, nullptr, text);
    return text;
}

GLuint compile(GLenum type, const char* source, const std::string& what, std::string* error) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    *error = what + " shader does not compile: " + infoLog(shader, true);
    glDeleteShader(shader);
    return 0;
}
} // namespace

GLuint BuildHostProgram(const char* vertexSource, const char* fragmentSource,
                        const std::string& what, std::string* error) {
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, what, error);
    GLuint fragment = vertex ? compile(GL_FRAGMENT_SHADER, fragmentSource, what, error) : 0;
    GLuint program = 0;
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
    }
    // GL ignores a delete of 0, so this also serves after a failed compile. Shaders still attached
    // are only marked, and go when the program does.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    if (program)
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked && program) {
        *error = what + " program does not link: " + infoLog(program, false);
        glDeleteProgram(program);
        program = 0;
    }
    return program;
}

} // namespace hostkit
