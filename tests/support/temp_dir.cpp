/*
 * Makes a uniquely named folder with mkdtemp, which writes the final name over the X's in tmpl,
 * and deletes the tree without throwing from the destructor.
 */
#include "support/temp_dir.h"

#include <stdexcept>
#include <stdlib.h>

namespace vestrel::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vestrel-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace vestrel::test
