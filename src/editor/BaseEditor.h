#pragma once

#include "About.h"
#include "BaseProcessor.h"
#include "Menu.h"
#include "PresetManager.h"
#include "controls/ArtworkImage.h"
#include "controls/ImageButton.h"
#include "controls/Lamp.h"
#include "controls/Meter.h"
#include "controls/TransparentButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace QVL
{

/** The product-independent editor window: the artwork at half its image size
    over a black footer with the maker's banner and the settings button, an
    invisible hot spot that shows the About panel, and the registries through
    which a product editor attaches its knobs, switches and meters. */
class BaseEditor : public juce::AudioProcessorEditor,
                   public juce::Timer
{
public:
    explicit BaseEditor (BaseProcessor& processor);
    ~BaseEditor() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** On a window of its own the editor starts with no mouse button held. */
    void parentHierarchyChanged() override;
    int getControlParameterIndex (juce::Component& component) override;
    void timerCallback() override;

    /** Shows the slider, takes ownership and couples it to parameter index. */
    void attachSlider (juce::Slider* slider, int index);
    /** Shows the button, takes ownership and couples it to parameter index. */
    void attachButton (juce::Button* button, int index);
    /** Shows the lamp on the artwork, takes ownership and lights it while parameter index is on. */
    void attachLamp (Lamp* lamp, int index);

    BaseProcessor& baseProcessor;
    int footerHeight = 29;
    Menu menu;
    int baseWidth = 0;
    int baseHeight = 0;
    ArtworkImage background;
    ImageButton settingsButton;
    TransparentButton aboutHotSpot;
    ImageButton bannerButton;
    PresetManager presetManager;
    About about;
    juce::OwnedArray<juce::Slider> sliders;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::Button> buttons;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::OwnedArray<Lamp> parameterLamps; // lit by the parameter of the same entry of lampParameters
    juce::Array<juce::RangedAudioParameter*> lampParameters; // null for an index without a parameter
    juce::HashMap<int, Meter*> meters { 101 }; // owned; by meter key
    juce::HashMap<int, Lamp*> lamps { 101 }; // owned; by meter key

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseEditor)
};

} // namespace QVL
