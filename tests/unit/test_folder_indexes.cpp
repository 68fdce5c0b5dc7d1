// Each folder's page lists what the folder holds, in the first column of its file table: every
// header of the folder (and of its subfolders, by relative path) or, for the tools, every folder
// with a build file; and names nothing that is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The names in the first cell of each row of the page's first table, below its header row.
std::set<std::string> IndexedNames(const fs::path& page) {
    std::ifstream in(page);
    std::set<std::string> names;
    int row = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("|", 0) != 0) {
            if (row > 0)
                break;
            continue;
        }
        if (++row <= 2) // the header and its rule
            continue;
        const std::string cell = line.substr(2, line.find(" |", 2) - 2);
        std::istringstream list(cell);
        for (std::string name; std::getline(list, name, ',');)
            names.insert(name.substr(name.find_first_not_of(' ')));
    }
    return names;
}

std::set<std::string> Headers(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".h")
            names.insert(entry.path().lexically_relative(folder).generic_string());
    return names;
}

std::set<std::string> BuiltFolders(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == "CMakeLists.txt" && entry.path().parent_path() != folder)
            names.insert(entry.path().parent_path().lexically_relative(folder).generic_string());
    return names;
}

TEST(FolderIndexes, ListWhatTheFolderHolds) {
    const fs::path root = ZYTH_PROJECT_DIR;
    const struct {
        const char* folder;
        std::set<std::string> (*holds)(const fs::path&);
    } pages[] = {
        {"src/gpu", Headers},
        {"src/debris", Headers},
        {"src/sdk", Headers},
        {"tools", BuiltFolders},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.folder);
        const std::set<std::string> indexed = IndexedNames(root / page.folder / "README.md");
        ASSERT_FALSE(indexed.empty());
        EXPECT_EQ(indexed, page.holds(root / page.folder));
    }
}

} // namespace
