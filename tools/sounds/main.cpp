// hueleaf-sounds OUTDIR: writes the game's generated sounds as WAV files into OUTDIR.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "services/wav.h"
#include "sounds/synth.h"

// Renders each entry of kAllSounds in table order, encodes it as WAV and writes it, stopping with
// 1 at the first file that fails; files written before it stay.
int main(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]) == "--help") {
        std::fprintf(stderr,
                     "usage: hueleaf-sounds OUTDIR\nWrites progress.wav, chime.wav, buzz.wav, tap.wav and "
                     "music.wav.\n");
        // Two arguments get here only through --help, which is a success; a wrong count gives 2.
        return argc == 2 ? 0 : 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // With the error_code overload a failure does not throw; it surfaces below when the first file
    // cannot be opened.
    std::filesystem::create_directories(dir, ec);
    for (const auto& sound : hueleaf::sounds::kAllSounds) {
        const std::vector<uint8_t> bytes = hueleaf::EncodeWav(sound.make());
        const std::filesystem::path path = dir / sound.fileName;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes buffered bytes, so the check after it also catches a late write error
        // such as a full disk.
        out.close();
        if (!out) {
            std::fprintf(stderr, "hueleaf-sounds: cannot write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("%s: %zu bytes\n", path.string().c_str(), bytes.size());
    }
    return 0;
}
