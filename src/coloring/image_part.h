// ImagePart: one filled shape of the picture, built from one tessellated geometry.
//
// A part is white while uncoloured, gray (the highlight) while its colour is the selected one,
// and its own fill once coloured. Black shapes (outlines) keep their own colour, get no collider
// and never take part in colouring. The four kinds that follow:
//
//   kind                         look at start   collider               counted in progress
//   black (solid, == black)      own colour      none                   no (saved as done)
//   white (target == white)      white           present, never enabled no (saved as done)
//   colourable                   white / gray    enabled while selected yes
//   gradient, first stop black   white           present, never enabled no (saved as done)
//
// Parts take sorting orders 4, 7, 10, ... and names Part_1, Part_2, ... continuing across the
// pictures of a run (the numbering is the session's PictureRun); the two orders above each part's
// own belong to its reveal (MaskObject).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "platform/graphics.h"
#include "platform/types.h"
#include "session/game_session.h"
#include "vector/vector.h"

namespace hueleaf {

// Per-colour counts of coloured parts, kept up to date by the parts themselves so that the
// palette and the progress ring need no scan of every part after a tap. Parts of one exact
// colour form one group; queries by colour equality add up every group that is equal.
//
// Colours are indexed both ways: exactly (a part finds its group at once) and by near cells
// (colours equal within the comparison threshold lie in neighbouring cells), so neither joining
// a part nor a palette button's query scans every colour of the picture.
struct PartTally {
    std::vector<Color> colors;  // one entry per group: the exact colour of its parts
    std::vector<int> total;     // parts per group
    std::vector<int> colored;   // coloured parts per group
    std::vector<bool> counted;  // the group counts for overall progress (neither white nor black)
    int countedTotal = 0;       // parts that count for overall progress
    int countedColored = 0;     // of those, the coloured ones

    // The group of `color` (exact match), made when it is new.
    int GroupOf(const Color& color);
    void Change(int group, int delta);
    // Coloured fraction of the parts whose colour equals `target` (colour equality).
    float Fraction(const Color& target) const;
    // How many of those parts are not coloured yet.
    int Left(const Color& target) const;

  private:
    struct Cell {
        int32_t r, g, b, a;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        size_t operator()(const Cell& c) const noexcept;
    };
    static Cell CellOf(const Color& c);
    // The groups whose colour equals `target`, in group order.
    void EqualGroups(const Color& target, std::vector<int>& out) const;
    // All parts and the coloured ones whose colour equals `target`.
    std::pair<int, int> Counts(const Color& target) const;

    std::unordered_map<Color, int, ColorExactHash, ColorExactEqual> exact_;  // exact colour -> group
    std::unordered_map<Cell, std::vector<int>, CellHash> cells_;             // near cell -> groups
    // Per group, the groups equal to its colour; made at the first query after groups changed.
    mutable std::vector<std::vector<int>> equal_;
};

class ImagePart : public Component {
  public:
    // Set in the part template.
    Template maskTemplate;           // the reveal mask (MaskObject) spawned when coloured
    Handle<SpriteRenderer> myImage;  // the part's renderer, on the part's own object
    Material materialWhite;          // uncoloured: plain white
    Material materialGray;           // highlight: uncoloured, its colour selected
    Material materialNormal;         // coloured: the shape's own fill (colour or gradient)

    // Set once by Init.
    bool isBlack = false;  // solid fill colour-equal to black; always false for gradients
    Color originalColor;   // the solid fill, or the first stop of a gradient fill

    // Where the part's number is written (part_label.h), set by the set-up for colourable parts.
    Vector2 labelOffset;       // world units from the part's position
    float labelRadius = 0.0f;  // room around it: world units to the outline
    // The number of the part's colour in the palette, from 1; 0 while it has none. Set by the
    // picture controller once the palette is built.
    int paletteNumber = 0;
    Vector3 LabelPos() const;  // world position of the number

    // Whether the part has been coloured (by a tap, a hint or restored progress).
    bool isColored() const { return isColored_; }

    Vector2 ImageSize() const;  // the drawn size of the sprite, world units
    Vector3 ImagePos() const;   // world position of the renderer (the shape's bounds centre)
    BoxCollider2D* Collider() const { return collider_.get(); }
    bool IsBlack() const { return originalColor.Equals(Color::Black()); }
    bool IsWhite() const { return originalColor.Equals(Color::White()); }

    // Prepares the part from one geometry, numbering it after the run's parts so far; the set-up
    // has placed and parented the object first.
    void Init(const Geometry& geometry, PictureRun& run);
    // Joins the controller's per-colour counts (after Init).
    void JoinTally(std::shared_ptr<PartTally> tally);
    // Sets the look and the collider for the selected palette colour.
    void UpdateCurrentMaterial(const Color& selected);
    // Uncoloured again; the caller refreshes highlight and collider afterwards.
    void ResetColor();
    // Coloured at once, without the reveal.
    void ColorForce();
    // Coloured now; the reveal grows from `touchPosition` and gives the look 0.9 s later.
    void ColorMe(Vector3 touchPosition);

    // A stand-in for the reveal's copy of a part: counts as coloured, belongs to no tally.
    void MarkAsRevealCopy(const ImagePart& original);

  private:
    void SetColored(bool value);

    bool isColored_ = false;
    Handle<BoxCollider2D> collider_;
    std::shared_ptr<PartTally> tally_;
    int tallyGroup_ = -1;
};

}  // namespace hueleaf
