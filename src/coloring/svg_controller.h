// SVGController: the colouring scene's picture controller.
//
// At the scene's start it either shows an already finished picture (InitColoredPicture) or runs
// the set-up ICreateSVG: import the current item's drawing, tessellate it, spawn one ImagePart per
// geometry, build the palette (one ColorSelectionButton per distinct colour), restore progress,
// select the first colour and slide the palette in. Then, every frame, it turns taps into
// coloured parts, keeps progress per colour and overall, saves and restores it, runs hints and
// the finishing sequence.
//
// One class, a file per job:
//   svg_controller_setup.cpp     Start, ICreateSVG, loadSVG, AddColorToPalette, ChangeToFirstColor,
//                                the banner
//   svg_controller_painting.cpp  Update, CheckMouse, ColorInPoint, ChangeColorToPaint, progress,
//                                UpdateButtons; SaveColors, LoadColors, ResetColors, pause / quit
//   svg_controller_hints.cpp     _FillNext_, _FillNextSlow_, _FillNextForce_, FillAll, FillNextColors
//   svg_controller_finish.cpp    Result, InitColoredPicture, UpdateShareButton
//   svg_controller_finding.cpp   NearestOutOfSight, ShowWhereLeft, the rings of the last parts
//
// World layout (coloring_layout.h): one drawing unit is one world unit; the drawing point
// (1024, 1024) lies at the world origin, drawing y grows downwards and world y upwards; later
// shapes lie nearer the camera.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalog/picture_loader.h"
#include "catalog/save_data.h"
#include "coloring/image_part.h"
#include "engine/object.h"
#include "engine/rendering.h"
#include "engine/ui.h"
#include "platform/signal.h"
#include "platform/types.h"
#include "session/game_session.h"
#include "vector/vector.h"

namespace hueleaf {

class ColorSelectionButton;
class ColoringItem;
class JobSystem;
class PictureLabelJob;
class PictureLoadJob;
class PartNumbers;
class PartRings;
class WindowTimelapse;

class SVGController : public Component {
  public:
    // ---- scene references (set by the scene, never assigned by code)
    Template partTemplate;                    // one per shape: ImagePart + SpriteRenderer on one object
    Handle<Camera> cam;                       // the scene camera
    Handle<Transform> cont;                   // container of all parts
    Handle<RectTransform> paletteObject;      // the palette's content, parent of the buttons
    Handle<RectTransform> paletteTransform;   // the palette panel
    Handle<RectTransform> buttonsTop;         // the top button bar
    Handle<SpriteRenderer> coloredImage;      // the finished picture when reopened finished
    Template buttonTemplate;                  // palette button (ColorSelectionButton)
    Handle<GameObject> pageColoring;          // the colouring page of the UI
    Handle<GameObject> pageFinished;          // the finished page of the UI
    Handle<GameObject> shareButtonHint;       // share button that earns a hint
    Handle<GameObject> shareButton;           // plain share button
    Handle<Image> fillCircleAll;              // the hint button's progress ring
    Handle<Image> fillCircleAllButton;        // the hint button's image
    Handle<Image> fillIcon;                   // the hint button's icon
    Handle<Image> filledCircle;               // overall progress ring
    Handle<Text> filledText;                  // overall progress in percent
    Handle<Text> fillText;                    // parts still to be filled by a running hint
    Handle<Text> allFilledText;               // congratulation on the finished page
    Handle<Text> noPictureText;               // shown when the drawing does not import (or is refused)
    Handle<GameObject> loadingPicture;        // the turning ring shown while the drawing loads
    Handle<Component> windowRate;             // the rating window, opened at some completions
    Handle<WindowTimelapse> windowTimelapse;  // the finished page's video
    Handle<PartNumbers> partNumbers;          // the numbers written on the parts
    Handle<PartRings> partRings;              // the pulsing rings around parts pointed to
    Handle<GameObject> whereButton;           // the "where" control, shown while it has a part to show

    // ---- scene values
    int32_t colorsToFill = 3;       // parts one hint colours (positive); default 3
    int32_t colorsToFillFast = 10;  // parts _FillNextSlow_ colours (positive); default 10
    float colorFillDelay = 0.4f;    // step delay of both hint variants, seconds; default 0.4
    // Where the drawing is imported and tessellated when the tessellation cache has no copy: a
    // job on this job system while the frames go on (the app's; not owned), its tessellation
    // spread over the same system, or, when null, within the start frame.
    JobSystem* jobs = nullptr;
    // Whether the start frame waits for that job (runs with a fixed frame step, whose frames must
    // find the picture in the same frame every time).
    bool waitForLoad = false;
    // The tessellation's work units and bytes of triangles at most; past them the drawing is
    // refused (PictureStatus::TooComplex) and the player told in place of the picture.
    uint64_t pictureWorkBudget = PictureLoadSettings{}.workBudget;
    uint64_t pictureMemoryBudget = PictureLoadSettings{}.memoryBudget;
    // Numbers on the parts of every colour, not only the selected one's (the player's setting).
    bool numbersForAll = false;

    // ---- fixed texts
    const std::array<std::string, 4> filledTexts{"Продолжай в том же духе!", "Молодец:)", "Раскрашено!",
                                                 "Готово!"};

    // ---- run-time state
    std::vector<Color> colors;  // the palette: distinct target colours in order of first use
    std::vector<Handle<ColorSelectionButton>> colorButtons;    // one per palette colour
    std::optional<std::vector<Handle<ImagePart>>> imageParts;  // one per geometry; unset until built
    bool paletteShown = false;
    float startPaletteYPos = 0.0f;  // the palette panel's anchored y as the scene placed it
    std::optional<SaveData> loadedData;
    Vector2 startMousePos;  // screen pixels where the current touch began
    // A tap made while the set-up still waits (the shapes already showing): applied, as the last
    // such tap, the moment colouring opens.
    std::optional<Vector3> pendingTap_;
    bool settingUp_ = false;     // from the set-up's start until colouring opens
    float fillAmountAll = 0.0f;  // overall progress, 0..1
    // How the last set-up's drawing loaded; unset until a set-up has run.
    std::optional<PictureStatus> pictureStatus;

    // The run-wide flags (in progress, done, restart) and the selected colour live in the game
    // session's PictureRun (session/game_session.h): a scene reload does not reset them.

    // ---- set-up
    void Awake() override;
    void Start() override;
    // Leaving the scene (or the app) while the drawing loads abandons its job.
    void OnDestroy() override;
    Coroutine ICreateSVG();
    // Whether the drawing's load, or its labels' layout, runs on its job now (the ring turns meanwhile).
    bool IsLoadingPicture() const;
    // The current item's drawing through the picture loader, which logs a load that is not Ok.
    std::shared_ptr<const PictureLoadResult> loadSVG();
    void AddColorToPalette(Color colorToAdd);
    // Selects the first colour of the palette that is not finished yet (the first of all when
    // every colour is).
    void ChangeToFirstColor();
    // The next colour after `after` in palette order (wrapping around) that is not finished yet.
    std::optional<Color> NextUnfinishedColor(Color after) const;
    float AdsBannerSize() const;
    // How far the palette rises above a loaded banner, in the palette canvas's units: exactly the
    // banner strip's height. AdsBannerSize is the ad controller's figure, in units of which the
    // screen is 420 tall (420 x banner pixels / screen pixels); 0 without a banner.
    float BannerRise() const;
    void UpdateScaleWithBanner();

    // ---- painting and progress
    void Update() override;
    void CheckMouse();
    // Colours under the pointer (or under `screen`, pixels) as a tap there does.
    void ColorInPoint();
    // Whether a press on `world` starts colouring by drag: an uncoloured part of the selected
    // colour lies under it, the set-up and hints are over and the picture is not finished.
    bool StartsPainting(Vector3 world);
    // Screen pixels between the points a colouring drag tests along its path.
    static constexpr float kPaintStepPixels = 6.0f;
    // The keys: 1..9 and 0 choose the first ten palette colours as their buttons do, Tab and
    // Shift+Tab the next and the previous colour with parts left.
    void CheckKeys();
    // The next (step 1) or previous (step -1) palette colour after the selected one that has
    // parts left, selected; nothing when no other has.
    void SelectUnfinished(int step);
    void ColorInPoint(Vector3 screen);
    // After a tap: once the selected colour is finished, selects the next unfinished one (unless
    // the player switched that off).
    void SelectNextWhenFinished();
    void ChangeColorToPaint(Color targetColor);
    float FilledColorPercentage(Color targetColor) const;
    void UpdateFill();
    void UpdateButtons(bool withSound);
    bool CheckIsAllColored();

    // ---- save and restore
    // Seconds after a part is coloured until the progress is written again; taps within that time
    // share one write, so a crash or a kill loses at most the last second of colouring.
    static constexpr float kSaveDelay = 1.0f;
    // Every part counts as coloured that is coloured, white or black, or that a running hint run
    // has been paid for and will colour (so a save made while it flies keeps what was bought).
    void SaveColors();
    // The same, and `onSaved(written)` once the record is on disk (FileManager::SaveState); false
    // too when there was nothing to save.
    void SaveColors(std::function<void(bool written)> onSaved);
    // Writes the progress kSaveDelay seconds from now, unless a write is already due.
    void SaveSoon();
    void LoadColors();
    void ResetColors();
    // Closing the app or sending it to the background keeps an unfinished picture's colouring.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // ---- finding what is left
    // A part counts as out of sight while it is off screen (its centre outside the band between
    // the palette and the top bar) or narrower than this many points (1280 a screen) at the zoom.
    static constexpr float kSmallPoints = 40.0f;
    static constexpr float kWhereFlight = 0.6f;   // seconds the "where" flight takes
    static constexpr float kPulseSeconds = 2.0f;  // the part found pulses this long after it
    static constexpr int kFewLeft = 3;            // fewer parts left than this: each gets a ring
    // The uncoloured part of the selected colour out of sight nearest the screen's centre (its
    // index in imageParts), or none.
    std::optional<size_t> NearestOutOfSight() const;
    // The "where" control (also a long press on the selected palette button and F): flies the
    // camera onto NearestOutOfSight, close enough to show it kSmallPoints across, and makes it
    // pulse. False when nothing is out of sight or the picture is busy or finished.
    bool ShowWhereLeft();

    // ---- hints
    // Starts a hint run unless one (or the set-up) is going on, the picture is finished or no
    // part is left to colour; true when it started one, so the hint window spends a hint only
    // for a run that colours. The run's parts are chosen as it starts (PlanHint) and count as
    // coloured in every save from then on.
    bool _FillNext_();
    void _FillNextSlow_();
    void _FillNextForce_();
    void FillAll();
    Coroutine FillNextColors(bool isAll);
    // One part of a hint run: its index in imageParts, and the palette colour selected before the
    // camera flies to it when the run moves on through the palette there.
    struct HintStep {
        size_t part = 0;
        std::optional<Color> select;
    };
    // The parts a run of `target` parts colours from the selected colour on: in imageParts order,
    // the selected colour's uncoloured parts first, then those of the next palette colours
    // (wrapping around after the last), until `target` or nothing is left.
    std::vector<HintStep> PlanHint(int target) const;

    // ---- finish
    // Seconds the finished page shows before an interstitial may cover it: as long as the
    // finishing sequence took to bring it.
    static constexpr float kFinishedPageHold = 2.3f;
    // The finishing sequence: the camera back, the palette and the top bar away, the finished
    // page; after kFinishedPageHold the level-end interstitial (unless a window is open), and the
    // rating window when it is due, once no advert covers the game.
    Coroutine Result();
    void InitColoredPicture();
    // Opens the rating window now, or once the interstitial covering the game has closed.
    void OpenRateWhenClear();
    void UpdateShareButton();
    // Opens the video window on the picture's timelapse, played in its kept colour order.
    void _ShowTimelapse_();
    // One of filledTexts, each as likely, in allFilledText.
    void ShowCongratulation();

    // The scene's picture controller: the live one that was created last, else a lookup of the
    // scene's objects.
    static SVGController* Current();

    // The plain scans the per-colour counts replace (kept to check them against and to measure).
    float ScanFilledColorPercentage(Color targetColor) const;
    float ScanFillAmount() const;

  private:
    PictureRun& Run() const;
    // Sets the run's inProgress and, when it changes, raises its InProgressChanged.
    void SetInProgress(bool inProgress);
    ColoringItem* Item() const;
    std::string PictureId() const;
    // The item's load settings with this scene's name for it and its budget.
    PictureLoadSettings LoadSettings(const ColoringItem& item) const;
    void ShowProgress();
    void SaveOnLeave(const char* why);

    std::shared_ptr<PartTally> tally_ = std::make_shared<PartTally>();
    std::vector<size_t> paidParts_;  // the running hint run's parts (indices), saved as coloured
    // The colour order saved beside the progress: part indices, first coloured first (what was
    // kept, then what was coloured since), a flag per part that is in it, and the parts coloured
    // since the last save, in their order (placed in the order when it is saved).
    std::vector<uint32_t> colorOrder_;
    std::vector<bool> inColorOrder_;
    std::vector<const ImagePart*> coloredSinceSave_;
    void NoteColored(const ImagePart* part) { coloredSinceSave_.push_back(part); }
    void AddToColorOrder(size_t index);
    // Places coloredSinceSave_ and the paid parts in the order and saves it.
    void SaveColorOrder(const std::string& id);
    std::shared_ptr<const PictureLoadResult> loadedPicture_;  // the open drawing's load, while held
    std::shared_ptr<PictureLoadJob> loadJob_;                 // the drawing's load while it runs
    std::shared_ptr<PictureLabelJob> labelJob_;               // its number labels, when it came without
    std::unordered_set<Color, ColorExactHash, ColorExactEqual> paletteIndex_;         // `colors`, for lookups
    std::unordered_map<Color, int, ColorExactHash, ColorExactEqual> paletteNumbers_;  // colour -> 1..N
    std::vector<Collider2D*> hits_;                                                   // reused by every tap
    // The topmost uncoloured part of the selected colour around `world`, or null (fills hits_).
    ImagePart* PartToColorAt(Vector3 world);
    // Colours what the colouring drag passed over since the last frame.
    void PaintAlong();
    // Shows or hides the "where" control and the rings for this frame.
    void UpdateFinding();
    Handle<ImagePart> pulsing_;              // the part the "where" control flew to
    float pulseUntil_ = 0.0f;                // game time its ring goes
    std::vector<Handle<ImagePart>> ringed_;  // reused every frame
    bool painting_ = false;                  // the current press began on a part to colour: its drag colours
    bool paintMoved_ = false;                // ... and has moved past the tap slop since
    Vector2 paintFrom_;                      // pixels the drag's path was tested up to
    Connection bannerLoaded_;                // the ad controller's banner has loaded: make room for it
    Connection rateAfterAdvert_;             // the rating window waits for the interstitial to close
    std::vector<Connection> buttonChoices_;  // each palette button's choice of its colour
};

}  // namespace hueleaf
