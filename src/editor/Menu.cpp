/*
 * Builds the settings pop-up, shows it without blocking and carries out the chosen item. The ticks
 * come from the three preference fields, and the choice comes back later as an item id. For a
 * preference the setter has to run before saveSettings, because it puts the new text into the
 * settings object that saveSettings writes out. The other items open a page, the manual, a panel
 * or a dialog.
 */
#include "Menu.h"

#include "BaseEditor.h"
#include "ProductInfo.h"
#include "WebLinks.h"

namespace QVL
{

// The editor is still being constructed here and its slider array does not exist yet, so only the
// reference is kept. loadSettings is a separate step for the same reason: its setters walk
// editor.sliders and reach just the sliders attached by then.
Menu::Menu (BaseEditor& owner)
    : editor (owner),
      settings (new juce::DynamicObject()),
      settingsFile (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName()
                    + "/Quorvel/settings.json")
{
}

Menu::~Menu() = default;

juce::PopupMenu Menu::buildMenu() const
{
    // The last argument of each item is its tick. With guiSize at sizeM (8), only "M (100%)" is
    // ticked in its submenu.
    juce::PopupMenu knobModeMenu;
    knobModeMenu.addItem (ItemId::linear, "Linear", true, knobMode == ItemId::linear);
    knobModeMenu.addItem (ItemId::circular, "Circular", true, knobMode == ItemId::circular);

    juce::PopupMenu sensitivityMenu;
    sensitivityMenu.addItem (ItemId::normal, "Normal", true, knobSensitivity == ItemId::normal);
    sensitivityMenu.addItem (ItemId::medium, "Medium", true, knobSensitivity == ItemId::medium);
    sensitivityMenu.addItem (ItemId::low, "Low", true, knobSensitivity == ItemId::low);

    juce::PopupMenu sizeMenu;
    sizeMenu.addItem (ItemId::sizeXS, "XS (80%)", true, guiSize == ItemId::sizeXS);
    sizeMenu.addItem (ItemId::sizeS, "S (90%)", true, guiSize == ItemId::sizeS);
    sizeMenu.addItem (ItemId::sizeM, "M (100%)", true, guiSize == ItemId::sizeM);
    sizeMenu.addItem (ItemId::sizeL, "L (110%)", true, guiSize == ItemId::sizeL);
    sizeMenu.addItem (ItemId::sizeXL, "XL (150%)", true, guiSize == ItemId::sizeXL);
    sizeMenu.addItem (ItemId::sizeXXL, "XXL (200%)", true, guiSize == ItemId::sizeXXL);

    // The result is a bare item id that does not tell which submenu it came from, so ids must be
    // unique across the whole menu.
    juce::PopupMenu menu;
    menu.addSubMenu ("Knob Mode", knobModeMenu);
    menu.addSubMenu ("Knob Sensitivity", sensitivityMenu);
    menu.addSubMenu ("GUI Size", sizeMenu);
    menu.addSeparator();
    menu.addItem (ItemId::checkForUpdates, "Check for Updates...");
    menu.addItem (ItemId::openManual, "Open Manual...");
    menu.addItem (ItemId::about, "About...");
    menu.addSeparator();
    menu.addItem (ItemId::pluginInfo, "Plugin/DAW Info...");
    menu.addItem (ItemId::savePreset, "Save Preset...");
    return menu;
}

void Menu::show()
{
    // The menu has no target component, so nothing closes it with the editor:
    // a result (a dismissal's 0 among them) can arrive after the editor and
    // this menu, its member, are gone.
    juce::Component::SafePointer<BaseEditor> owner (&editor);

    // Built anew for each showing, so the ticks follow preferences changed since the last one.
    buildMenu().showMenuAsync (juce::PopupMenu::Options(),
                               [this, owner] (int result)
                               {
                                   if (owner != nullptr)
                                       handleMenuResult (result);
                               });
}

void Menu::handleMenuResult (int result)
{
    switch (result)
    {
        // The result is itself the new preference value: Circular arrives as 2, which setKnobMode
        // keeps in knobMode and records as "circular".
        case ItemId::linear:
        case ItemId::circular:
            setKnobMode (result);
            saveSettings();
            break;

        case ItemId::normal:
        case ItemId::medium:
        case ItemId::low:
            setKnobSensitivity (result);
            saveSettings();
            break;

        case ItemId::sizeXS:
        case ItemId::sizeS:
        case ItemId::sizeM:
        case ItemId::sizeL:
        case ItemId::sizeXL:
        case ItemId::sizeXXL:
            setGuiSize (result);
            saveSettings();
            break;

        case ItemId::checkForUpdates:
            juce::URL (accountPageUrl).launchInDefaultBrowser();
            break;

        case ItemId::openManual:
        {
            // The braces around this case confine manual to it; without them the later case labels
            // would jump past its initialisation, which C++ does not allow.
            const auto manual = localManualFile();

            if (manual.exists())
                manual.startAsProcess();
            else
                juce::URL (manualDownloadAddress()).launchInDefaultBrowser();

            break;
        }

        case ItemId::about:
            // The panel is already a visible child behind the artwork, so raising it is enough to
            // show it.
            editor.about.toFront (true);
            break;

        case ItemId::pluginInfo:
            showPluginInfo();
            break;

        // This only starts the file dialog; the preset is written later, from the chooser's
        // callback.
        case ItemId::savePreset:
            savePreset();
            break;

        default:
            break;
    }
}

juce::File Menu::localManualFile()
{
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
        .getChildFile ("Quorvel")
        .getChildFile ("Manuals")
        .getChildFile (juce::String (ProductInfo::name) + ".pdf");
}

juce::String Menu::manualDownloadAddress()
{
    return juce::String ("https://") + makerWebHost + "/files/content/products/Larkspur_QZ-9/Quorvel_"
           + ProductInfo::name + "_Manual.pdf";
}

} // namespace QVL
