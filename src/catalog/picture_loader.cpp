#include "catalog/picture_loader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <utility>

#include "platform/log.h"
#include "platform/parallel_for.h"

namespace hueleaf {

SvgImportSettings ColoringImportSettings() {
    return {.dpi = 0.0f, .pixelsPerUnit = 1.0f, .windowWidth = 0, .windowHeight = 0, .clipViewport = false};
}

TessellationOptions ColoringTessellationOptions() {
    return {.stepDistance = 100.0f,
            .maxChordDeviation = 0.5f,
            .maxTanAngleDeviation = 0.1f,
            .samplingStepSize = 0.02f};
}

SpriteSettings ColoringSpriteSettings(std::string name) {
    return {.svgPixelsPerUnit = 1.0f,
            .alignment = SpriteAlignment::Center,
            .customPivot = {0.0f, 0.0f},
            .gradientResolution = 128,
            .gradientTexelsPerUnit = 0.75f,
            .flipYAxis = true,
            .name = std::move(name)};
}

namespace {

// A shape the palette offers a colour for: the palette leaves out black and white (colour
// equality), as the colouring scene's palette does.
bool IsColorable(const Geometry& geometry) {
    const Color color = geometry.PaletteColor();
    return !color.Equals(Color::Black()) && !color.Equals(Color::White());
}

// Scales the whole drawing so that its viewBox's longer side spans `across` units from the origin
// and the shorter one is centred: one uniform transform before every shape's own.
void FitAcross(SvgScene& scene, float across, const std::string& name) {
    const Rect box = scene.viewBox;
    const float longer = std::max(box.width, box.height);
    if (!(std::isfinite(longer) && longer > 0.0f && std::isfinite(box.x) && std::isfinite(box.y))) {
        Log::Warning(name + ": the drawing has no usable viewBox; it is used as drawn");
        return;
    }
    const float s = across / longer;
    const Affine2D fit =
        Compose(Affine2D::Translation((across - box.width * s) * 0.5f, (across - box.height * s) * 0.5f),
                Compose(Affine2D::Scaling(s, s), Affine2D::Translation(-box.x, -box.y)));
    for (SvgShape& shape : scene.shapes) {
        shape.transform = Compose(fit, shape.transform);
        // Gradients are placed in drawing units already: they move with the shapes.
        for (Paint* paint : {&shape.fill, &shape.stroke})
            if (paint->kind == Paint::Kind::Gradient)
                paint->gradient.transform = Compose(fit, paint->gradient.transform);
    }
    scene.viewBox = {0.0f, 0.0f, across, across};
    scene.width = scene.height = across;
    if (s != 1.0f || box.x != 0.0f || box.y != 0.0f)
        Log::Info(name + ": fitted to " + std::to_string(static_cast<int>(across)) + " units across (scale " +
                  std::to_string(s) + ")");
}

PictureLoadResult Failed(PictureLoadResult result, PictureStatus status, std::string error,
                         const PictureLoadSettings& settings) {
    result.status = status;
    result.error = std::move(error);
    if (status == PictureStatus::Abandoned)
        Log::Info(settings.name + ": " + result.error);
    else
        Log::Error(settings.name + ": " + result.error);
    return result;
}

}  // namespace

size_t PictureLoadResult::GeometryCount() const {
    size_t count = 0;
    for (const auto& run : runs) count += run.size();
    return count;
}

std::vector<Geometry> PictureLoadResult::TakeGeometries() {
    std::vector<Geometry> joined;
    joined.reserve(GeometryCount());
    for (auto& run : runs) std::move(run.begin(), run.end(), std::back_inserter(joined));
    runs.clear();
    return joined;
}

std::vector<std::vector<Geometry>> TessellatePictureRuns(SvgScene& scene, const TessellationOptions& options,
                                                         TaskSystem* tasks) {
    // Each run would get the whole point budget to itself and keep shapes the drawing tessellated
    // at once leaves out (and the memory the budget bounds). A drawing that might reach the budget
    // is tessellated in one go, so its geometries stay those of the whole.
    if (FlattenedPointsAtMost(scene, options) > kTessellationPointBudget) {
        std::vector<std::vector<Geometry>> whole(1);
        TessellationOptions wholeOptions = options;
        wholeOptions.tasks = tasks;
        whole[0] = TessellateScene(scene, wholeOptions);
        return whole;
    }

    const size_t shapes = scene.shapes.size();
    const size_t runCount = (shapes + kPictureShapesPerRun - 1) / kPictureShapesPerRun;
    std::vector<SvgScene> parts(runCount);
    for (size_t r = 0; r < runCount; ++r) {
        parts[r].viewBox = scene.viewBox;
        parts[r].width = scene.width;
        parts[r].height = scene.height;
        const size_t begin = r * kPictureShapesPerRun, end = std::min(shapes, begin + kPictureShapesPerRun);
        parts[r].shapes.assign(std::make_move_iterator(scene.shapes.begin() + begin),
                               std::make_move_iterator(scene.shapes.begin() + end));
    }
    std::vector<std::vector<Geometry>> runs(runCount);
    // The runs are the threads' work: each one is tessellated on its thread alone.
    TessellationOptions runOptions = options;
    runOptions.tasks = nullptr;
    auto putBack = [&] {
        for (size_t r = 0; r < runCount; ++r) {
            std::move(parts[r].shapes.begin(), parts[r].shapes.end(),
                      scene.shapes.begin() + r * kPictureShapesPerRun);
        }
    };
    try {
        ParallelFor(tasks, runCount, [&](size_t r) {
            runs[r] = TessellateScene(parts[r], runOptions);
            const int first = static_cast<int>(r * kPictureShapesPerRun);
            for (Geometry& g : runs[r]) g.shapeIndex += first;
        });
    } catch (...) {
        putBack();
        throw;
    }
    putBack();
    return runs;
}

PictureLoadResult LoadPicture(const std::optional<std::string>& svgText,
                              const PictureLoadSettings& settings) {
    PictureLoadResult result;
    if (!svgText)
        return Failed(std::move(result), PictureStatus::NoDrawing, "its drawing is not available", settings);

    // The importer reads the text in place and keeps nothing of it, success or not.
    SvgImportResult imported = ImportSvg(*svgText, ColoringImportSettings());
    if (!imported.ok) {
        return Failed(std::move(result), PictureStatus::ImportFailed,
                      "the drawing does not import: " + imported.error, settings);
    }
    if (settings.fitAcross > 0.0f) FitAcross(imported.scene, settings.fitAcross, settings.name);
    result.info = {.viewBox = imported.scene.viewBox,
                   .width = imported.scene.width,
                   .height = imported.scene.height,
                   .shapeCount = imported.scene.shapes.size()};
    TessellationBudget ownBudget({.work = settings.workBudget, .memoryBytes = settings.memoryBudget});
    TessellationOptions options = ColoringTessellationOptions();
    options.budget = settings.budget ? settings.budget : &ownBudget;
    try {
        result.runs = TessellatePictureRuns(imported.scene, options, settings.tasks);
    } catch (const TessellationStopped& stopped) {
        result.runs.clear();
        if (stopped.reason() == TessellationBudget::Stop::Cancelled)
            return Failed(std::move(result), PictureStatus::Abandoned, "the load was abandoned", settings);
        return Failed(std::move(result), PictureStatus::TooComplex,
                      std::string("the drawing is too complex: ") + stopped.what(), settings);
    } catch (const std::exception& e) {
        // Out of memory, or no worker thread to be had: nothing of the drawing is usable.
        result.runs.clear();
        return Failed(std::move(result), PictureStatus::ImportFailed,
                      std::string("the drawing cannot be tessellated: ") + e.what(), settings);
    }

    if (settings.labels) result.labels = LayOutPartLabels(result, settings.tasks);
    const bool colorable = std::any_of(result.runs.begin(), result.runs.end(), [](const auto& run) {
        return std::any_of(run.begin(), run.end(), IsColorable);
    });
    if (!colorable) {
        return Failed(std::move(result), PictureStatus::NoColorableShape,
                      "the drawing has no colourable shape", settings);
    }
    result.status = PictureStatus::Ok;
    return result;
}

std::vector<PartLabel> LayOutPartLabels(const PictureLoadResult& picture, TaskSystem* tasks) {
    std::vector<const Geometry*> geometries;
    std::vector<bool> unnumbered;
    geometries.reserve(picture.GeometryCount());
    unnumbered.reserve(picture.GeometryCount());
    for (const std::vector<Geometry>& run : picture.runs)
        for (const Geometry& geometry : run) {
            geometries.push_back(&geometry);
            unnumbered.push_back(!IsColorable(geometry));
        }
    return PartLabelLayout::OfPicture(geometries, unnumbered, tasks);
}

}  // namespace hueleaf
