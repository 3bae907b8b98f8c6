#include "vector/benchmark_drawing.h"

namespace hueleaf {

std::string GenerateBenchmarkDrawing(int, uint32_t) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2048 2048\"/>";
}

}  // namespace hueleaf
