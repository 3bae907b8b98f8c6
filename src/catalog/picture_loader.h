// The picture loader: a catalog drawing's SVG text imported and tessellated with the settings of
// every picture, the one way the colouring scene and the thumbnail renderer read a drawing.
//
//     PictureLoadResult picture = LoadPicture(item.TextAsset(), {.name = "Picture " + id});
//     if (!picture.Imported()) return;                    // logged once, by the loader
//     std::vector<Geometry> parts = picture.TakeGeometries();
//
// Geometry i of the result is part i of the colouring scene and flag i of the picture's progress
// record, whichever caller loaded it. The sprite settings both build their sprites with are here
// too. Nothing is cached: every call imports the text again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/part_label.h"
#include "vector/vector.h"

namespace hueleaf {

// The import settings of every picture drawing: dpi 0 (the importer's default), one pixel per
// unit, no window, no viewport clipping.
SvgImportSettings ColoringImportSettings();
// The tessellation options of every picture drawing: step distance 100, max chord deviation 0.5,
// max tangent-angle deviation 0.1, sampling step 0.02.
TessellationOptions ColoringTessellationOptions();
// The vector sprite settings of picture parts and of the thumbnails' source: one drawing unit per
// unit, pivot at the bounds centre, gradients at resolution 128 but at most 0.75 texels per unit
// (a part of 100 units gets 75: drawn as at 128 within a level or two, in under half the texels),
// y flipped.
SpriteSettings ColoringSpriteSettings(std::string name = {});

enum class PictureStatus {
    Ok,                // imported and tessellated, with at least one shape to colour
    NoDrawing,         // there is no text to load (no drawing on the device, no picture open)
    ImportFailed,      // the text is no drawing the importer reads (or it cannot be tessellated)
    NoColorableShape,  // imported and tessellated, but every geometry is black or white (or none)
    TooComplex,        // imported, but its tessellation went past the load's work or memory budget
    Abandoned,         // the load was cancelled while it tessellated (nobody waits for it any more)
};

struct PictureLoadSettings {
    // Names the drawing at the start of the log line of a load that is not Ok ("Picture 7").
    std::string name = "Picture";
    // Where the tessellation runs: the calling thread and the workers of `tasks` (not owned);
    // null: the calling thread alone. The geometries do not depend on it.
    TaskSystem* tasks = nullptr;
    // > 0: the drawing is scaled uniformly, before tessellation, so that the longer side of its
    // viewBox spans this many units from the origin, the shorter side centred within them (for
    // drawings made for another size). 0: the drawing is used as it is.
    float fitAcross = 0.0f;
    // The tessellation's work units and bytes of triangles at most (TessellationBudget::Limits): a
    // drawing past them is refused (TooComplex).
    uint64_t workBudget = TessellationBudget::Limits{}.work;
    uint64_t memoryBudget = TessellationBudget::Limits{}.memoryBytes;
    // Lays out the parts' number labels (PictureLoadResult::labels), as the colouring scene needs.
    bool labels = false;
    // The budget of a load that another thread may abandon (not owned; it outlives the call, its
    // own limits apply, the two above are not read). Null: a budget of those, never abandoned.
    TessellationBudget* budget = nullptr;
};

// What the imported drawing's root says of its frame.
struct PictureInfo {
    Rect viewBox;        // the root's viewBox, or (0, 0, width, height) without one
    float width = 0.0f;  // the root's width and height (the viewBox size when absent)
    float height = 0.0f;
    size_t shapeCount = 0;  // shapes imported, in painting order
};

struct PictureLoadResult {
    PictureStatus status = PictureStatus::NoDrawing;
    std::string error;  // why the status is not Ok, as the log line says it; empty when Ok
    PictureInfo info;   // set once the text imported
    // The geometries in painting order, in runs of whole shapes (kPictureShapesPerRun shapes at
    // most each); empty unless Imported().
    std::vector<std::vector<Geometry>> runs;
    // With PictureLoadSettings::labels, once imported: where each geometry's number goes
    // (LayOutPartLabels), one per geometry in painting order; else empty.
    std::vector<PartLabel> labels;

    bool ok() const { return status == PictureStatus::Ok; }
    // The text imported and was tessellated: Ok or NoColorableShape.
    bool Imported() const { return status == PictureStatus::Ok || status == PictureStatus::NoColorableShape; }
    size_t GeometryCount() const;
    // The runs joined, in order, moved out of the result.
    std::vector<Geometry> TakeGeometries();
};

// Loads a picture drawing: imports `svgText` with ColoringImportSettings and tessellates it with
// ColoringTessellationOptions in runs (TessellatePictureRuns), within the settings' budget. Never
// throws. A load that is not Ok is logged once, as an error (an abandoned one as information):
// settings.name, ": ", then `error`.
PictureLoadResult LoadPicture(const std::optional<std::string>& svgText,
                              const PictureLoadSettings& settings = {});

// The number labels of a loaded picture's geometries in painting order, each less the later ones
// over it; black and white geometries, which the palette leaves out, get none (their bounds'
// centre and 0). Spread over `tasks` (null: on this thread); the labels do not depend on it.
std::vector<PartLabel> LayOutPartLabels(const PictureLoadResult& picture, TaskSystem* tasks = nullptr);

// Shapes per run of a loaded picture.
inline constexpr size_t kPictureShapesPerRun = 64;

// The scene's geometries in runs of whole shapes (kPictureShapesPerRun at most), tessellated over
// `tasks` (null: on this thread). Joined in order they are exactly TessellateScene(scene,
// options), and the runs do not depend on the threads. A drawing large
// enough to reach the tessellator's point budget per drawing comes as one run, tessellated at
// once, so that it is cut off where a tessellation of the whole is. The shapes are borrowed while
// it runs and put back, also when options.budget stops it (TessellationStopped is rethrown).
std::vector<std::vector<Geometry>> TessellatePictureRuns(SvgScene& scene, const TessellationOptions& options,
                                                         TaskSystem* tasks);

}  // namespace hueleaf
