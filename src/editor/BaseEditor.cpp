#include "BaseEditor.h"

#include "ProductResources.h"
#include "controls/ResourceImages.h"
#include "WebLinks.h"
#include "WindowSystem.h"

namespace QVL
{

namespace
{
/** A window closed while a button was down never hears the release, so the
    framework goes on holding that button: its mouse source keeps dragging a
    component that is gone, and the modifier keys keep the button down, so
    that every later press is taken as part of that drag and ignored. The
    stale drag ends with a release away from every component, which nothing
    hears of. A drag whose component still lives belongs to another open
    window and is left alone. */
void releaseButtonsOfClosedWindows (juce::ComponentPeer& peer)
{
    bool anyLiveDrag = false;

    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        if (! source.isDragging())
            continue;

        if (source.getComponentUnderMouse() != nullptr)
        {
            anyLiveDrag = true;
            continue;
        }

        peer.handleMouseEvent (source.getType(), juce::MouseInputSource::offscreenMousePos, {},
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis(), {}, source.getIndex());
    }

    if (! anyLiveDrag)
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
}
} // namespace

BaseEditor::BaseEditor (BaseProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      baseProcessor (processorToUse),
      menu (*this),
      settingsButton (juce::Image(), {}),
      bannerButton (juce::Image(), {}),
      presetManager (baseProcessor)
{
    setOpaque (true);

    // The artwork's image is twice the size it is shown at; it sets the editor's size.
    const auto backgroundImage = juce::ImageCache::getFromMemory (ProductResources::Background_png,
                                                                  ProductResources::Background_pngSize);
    baseWidth = backgroundImage.getWidth() / 2;
    baseHeight = backgroundImage.getHeight() / 2 + footerHeight;

    // Lays every member out before any of them is a child.
    setBounds (0, 0, baseWidth, baseHeight);

    addAndMakeVisible (background);
    // A right-button release on the artwork opens the menu, as on the bare footer.
    background.addMouseListener (this, true);
    background.setImage (backgroundImage);

    addAndMakeVisible (bannerButton);
    bannerButton.setImage (loadSharedImage ("banner_png"), 2);
    bannerButton.onClick = []
    {
        // HTTPS only: a plain-HTTP address could be redirected on the way.
        juce::URL (juce::String ("https://") + makerWebHost).launchInDefaultBrowser();
    };

    addAndMakeVisible (settingsButton);
    settingsButton.setImage (loadSharedImage ("settings_png"), 2);
    settingsButton.onClick = [this]
    { menu.show(); };

    aboutHotSpot.setBounds (115, 105, 75, 75);
    addAndMakeVisible (aboutHotSpot);
    aboutHotSpot.onClick = [this]
    { about.toFront (true); };

    // The panel waits under the opaque artwork until it is called.
    addAndMakeVisible (about);
    about.toBack();
}

BaseEditor::~BaseEditor()
{
    for (auto* meter : meters)
        delete meter;
    meters.clear();

    for (auto* lamp : lamps)
        delete lamp;
    lamps.clear();
}

void BaseEditor::mouseUp (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        menu.show();
}

void BaseEditor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.fillRect (getLocalBounds());
}

void BaseEditor::resized()
{
    // The editor has one size: a host that asks for another gets it set back.
    setBounds (0, 0, baseWidth, baseHeight);

    const auto artworkHeight = baseHeight - footerHeight;
    background.setBounds (0, 0, baseWidth, artworkHeight);
    bannerButton.setBounds (2, artworkHeight + 2, 171, 27);
    presetManager.setBounds (baseWidth - 500, baseHeight - 28, 120, 20);
    settingsButton.setBounds (baseWidth - 46, baseHeight - 28, 23, 27);
    about.setBounds (0, 0, baseWidth, artworkHeight);
}

void BaseEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();

    if (auto* peer = getPeer())
        releaseButtonsOfClosedWindows (*peer);
}

int BaseEditor::getControlParameterIndex (juce::Component& component)
{
    const auto id = component.getComponentID();

    if (id.isNotEmpty())
        if (auto* parameter = baseProcessor.parameters.getParameter (id))
            return parameter->getParameterIndex();

    return -1;
}

namespace
{
bool isOn (const juce::RangedAudioParameter* parameter)
{
    return parameter != nullptr && parameter->getValue() >= 0.5f;
}
} // namespace

void BaseEditor::timerCallback()
{
    WindowSystem::flushDrawing();
    // Polled rather than listened to: a change that arrives on the audio
    // thread then costs that thread nothing, and the lamp follows within a tick.
    for (int i = 0; i < parameterLamps.size(); ++i)
        parameterLamps.getUnchecked (i)->setLit (isOn (lampParameters.getUnchecked (i)));

    if (baseProcessor.dsp == nullptr)
        return;

    for (juce::HashMap<int, Meter*>::Iterator entry (meters); entry.next();)
        entry.getValue()->setValue (baseProcessor.dsp->getMeterValue (entry.getKey()));

    // Written so that a NaN meter value leaves the lamp dark.
    for (juce::HashMap<int, Lamp*>::Iterator entry (lamps); entry.next();)
        entry.getValue()->setLit (baseProcessor.dsp->getMeterValue (entry.getKey()) >= 1.0);
}

void BaseEditor::attachSlider (juce::Slider* slider, int index)
{
    addAndMakeVisible (slider);
    sliders.add (slider);
    slider->setComponentID (baseProcessor.parameterIds[index]);
    sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (
        baseProcessor.parameters, slider->getComponentID(), *slider));
}

void BaseEditor::attachButton (juce::Button* button, int index)
{
    addAndMakeVisible (button);
    buttons.add (button);
    button->setComponentID (baseProcessor.parameterIds[index]);
    buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (
        baseProcessor.parameters, button->getComponentID(), *button));
}

void BaseEditor::attachLamp (Lamp* lamp, int index)
{
    // On the artwork rather than among the controls: it is part of the
    // panel's picture, and the About panel covers it with the artwork.
    background.addAndMakeVisible (lamp);
    parameterLamps.add (lamp);
    lampParameters.add (baseProcessor.parameters.getParameter (baseProcessor.parameterIds[index]));

    // Right from the start, not one tick later.
    lamp->setLit (isOn (lampParameters.getLast()));
}

} // namespace QVL
