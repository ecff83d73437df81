#include "panel/jpeg.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <utility>

namespace {

constexpr JDIMENSION kCoteMax = 10000;
static_assert(sizeof(unsigned long) >= sizeof(std::size_t), "jpeg_mem_src takes the whole size");

// libjpeg's own handler prints and calls exit(); this one keeps the text and jumps back.
struct GESTIONERREUR {
    jpeg_error_mgr base;
    std::jmp_buf retour;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void SortieErreur(j_common_ptr cinfo) {
    auto* gestion = reinterpret_cast<GESTIONERREUR*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, gestion->message);
    std::longjmp(gestion->retour, 1);
}

// Warnings (data cut short, corrupt segments) would otherwise give a half-grey picture: they
// fail the decoding like errors. Trace messages are dropped.
void Message(j_common_ptr cinfo, int niveau) {
    if (niveau < 0) SortieErreur(cinfo);
}

void MessageTu(j_common_ptr) {}

// The steps that call libjpeg, each returning false when it jumped back. They hold no C++ object
// of their own, so a jump skips no destructor and clobbers nothing the caller keeps.
bool LitEnTete(jpeg_decompress_struct* cinfo, GESTIONERREUR* gestion, const uint8_t* octets,
               std::size_t taille) {
    if (setjmp(gestion->retour) != 0) return false;
    jpeg_mem_src(cinfo, octets, static_cast<unsigned long>(taille));
    return jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

bool Demarre(jpeg_decompress_struct* cinfo, GESTIONERREUR* gestion) {
    if (setjmp(gestion->retour) != 0) return false;
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    return cinfo->output_components == 3;
}

bool LitLignes(jpeg_decompress_struct* cinfo, GESTIONERREUR* gestion, uint8_t* pixels,
               std::size_t ligne) {
    if (setjmp(gestion->retour) != 0) return false;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW rangee = pixels + ligne * cinfo->output_scanline;
        if (jpeg_read_scanlines(cinfo, &rangee, 1) != 1) return false;
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// Frees libjpeg's memory and gives the reason it reported, or `defaut` when it reported none.
bool Echec(jpeg_decompress_struct& cinfo, const GESTIONERREUR& gestion, const char* defaut,
           std::string& erreur) {
    jpeg_destroy_decompress(&cinfo);
    erreur = gestion.message[0] != '\0' ? gestion.message : defaut;
    return false;
}

}  // namespace

bool DecodeJpeg(const uint8_t* octets, std::size_t taille, IMAGERGB& image, std::string& erreur) {
    if (octets == nullptr || taille == 0) {
        erreur = "aucune donnée";
        return false;
    }

    jpeg_decompress_struct cinfo{};
    GESTIONERREUR gestion{};
    cinfo.err = jpeg_std_error(&gestion.base);
    gestion.base.error_exit = SortieErreur;
    gestion.base.emit_message = Message;
    gestion.base.output_message = MessageTu;
    jpeg_create_decompress(&cinfo);

    if (!LitEnTete(&cinfo, &gestion, octets, taille)) {
        return Echec(cinfo, gestion, "en-tête JPEG incomplet", erreur);
    }
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kCoteMax ||
        cinfo.image_height > kCoteMax) {
        const std::string taille =
            std::to_string(cinfo.image_width) + " x " + std::to_string(cinfo.image_height);
        return Echec(cinfo, gestion, ("taille d'image invalide (" + taille + ")").c_str(), erreur);
    }
    if (!Demarre(&cinfo, &gestion)) {
        return Echec(cinfo, gestion, "composantes de couleur inattendues", erreur);
    }
    const std::size_t ligne = static_cast<std::size_t>(cinfo.output_width) * 3;
    std::vector<uint8_t> pixels(ligne * cinfo.output_height);
    if (!LitLignes(&cinfo, &gestion, pixels.data(), ligne)) {
        return Echec(cinfo, gestion, "lignes manquantes", erreur);
    }

    image.largeur = static_cast<int32_t>(cinfo.output_width);
    image.hauteur = static_cast<int32_t>(cinfo.output_height);
    image.pixels = std::move(pixels);
    jpeg_destroy_decompress(&cinfo);
    erreur.clear();
    return true;
}
