#pragma once

#include "BaseEditor.h"

namespace QVL
{

class Veldt3KProcessor;

/** The product's editor: the eleven parameter controls and the VU meter on
    the artwork. A right-button drag on Input or Output moves both. */
class Veldt3KEditor : public BaseEditor
{
public:
    explicit Veldt3KEditor (Veldt3KProcessor& processor);
    ~Veldt3KEditor() override;

    void activateLink();
    void deactivateLink();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Veldt3KEditor)
};

} // namespace QVL
