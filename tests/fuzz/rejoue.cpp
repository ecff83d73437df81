// Replays corpus files through a fuzz target without libFuzzer: each argument is a file or a
// folder whose regular files are fed, in name order, to LLVMFuzzerTestOneInput. A broken
// property aborts; a corpus that gives no file at all fails too, so a misplaced folder cannot
// pass as an empty success.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> Fichiers(const char* argument) {
    std::vector<std::filesystem::path> fichiers;
    const std::filesystem::path chemin(argument);
    std::error_code erreur;
    if (std::filesystem::is_directory(chemin, erreur)) {
        for (const auto& entree : std::filesystem::directory_iterator(chemin, erreur))
            if (entree.is_regular_file()) fichiers.push_back(entree.path());
        std::sort(fichiers.begin(), fichiers.end());
    } else if (std::filesystem::is_regular_file(chemin, erreur)) {
        fichiers.push_back(chemin);
    }
    return fichiers;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    // Every name is taken before the first input runs: a target may change the working folder.
    std::vector<std::filesystem::path> tous;
    for (int i = 1; i < argc; ++i) {
        const std::vector<std::filesystem::path> fichiers = Fichiers(argv[i]);
        if (fichiers.empty()) {
            std::fprintf(stderr, "%s: no corpus file\n", argv[i]);
            return 1;
        }
        for (const auto& f : fichiers) tous.push_back(std::filesystem::absolute(f));
    }
    for (const auto& f : tous) {
        std::ifstream flux(f, std::ios::binary);
        if (!flux) {
            std::fprintf(stderr, "%s: cannot be read\n", f.c_str());
            return 1;
        }
        // A copy of exactly the file's size, so that a read past the input is caught by the
        // sanitizers as under the fuzzer.
        const std::vector<char> lu{std::istreambuf_iterator<char>(flux), {}};
        const std::vector<uint8_t> octets(lu.begin(), lu.end());
        LLVMFuzzerTestOneInput(octets.empty() ? nullptr : octets.data(), octets.size());
    }
    std::printf("%zu inputs replayed\n", tous.size());
    return 0;
}
