#pragma once

#include "fuzz_check.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// A private temporary folder for the run of one fuzz target (in $TMPDIR; scripts/fuzz points that
// at memory when it can), removed when the target ends.
class ScratchFolder {
public:
    ScratchFolder() {
        char* made = g_dir_make_tmp("zelvane-fuzz-XXXXXX", nullptr);
        FUZZ_CHECK(made);
        path_ = made;
        g_free(made);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The input as a file of this name in the folder, as the program finds such files.
    std::filesystem::path write(const std::string& name, std::string_view bytes) const {
        std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::filesystem::path path_;
};

// The one scratch folder of this process.
inline const ScratchFolder& scratch() {
    static ScratchFolder folder;
    return folder;
}
