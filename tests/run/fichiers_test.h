// Whole files read and written in one go, for the ondral-run tests.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string Lit(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void Ecrit(const std::filesystem::path& p, const std::string& texte) {
    std::ofstream f(p, std::ios::binary);
    f << texte;
}
