// CatalogMenu: what the catalog manager asks of the menu while it loads the catalog and the
// pictures' files. The menu controller implements it and registers itself in the session
// (Singletons::menu); the catalog manager finds it there, so catalog code never includes menu
// code. A menu that is gone reads as null and the call is skipped.
#pragma once

namespace hueleaf {

class CatalogMenu {
  public:
    virtual ~CatalogMenu() = default;

    // Hides the catalog-error and the connection-error indicators.
    virtual void ClearErrors() = 0;
    // ClearErrors(), then shows the loading indicator.
    virtual void StartConnection() = 0;
    // Hides the loading indicator.
    virtual void EndConnection() = 0;
    // The two error indicators show one at a time, each in place of the other and of the
    // loading indicator.
    // Shows the connection-error indicator: nothing answered the catalog's fetch.
    virtual void ConnectionError() = 0;
    // Shows the catalog-error indicator: the store answered, but with no usable catalog.
    virtual void JsonError() = 0;
    // Builds the category tabs and the picture grid from the loaded catalog (the catalog-error
    // indicator with no items).
    virtual void InitButtonsInCurrentCategory() = 0;
    // Refreshes every picture button of the grid.
    virtual void UpdateButtons() = 0;
};

}  // namespace hueleaf
