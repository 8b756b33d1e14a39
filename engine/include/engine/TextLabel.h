// Text labels. CharMapLabel draws digits from a character-map picture;
// TextLabel draws text in a system font (found through fontconfig on the
// desktop, among the phone's own font files on Android, the one font the
// web build packs in a browser).
#pragma once

#include <string>

#include "engine/Sprite.h"

namespace eng {

class CharMapLabel final : public Node {
  public:
    // Glyphs of itemWidth x itemHeight points laid out in one row of
    // `charMapFile`, the first one showing `startChar`.
    static CharMapLabel* create(const std::string& text, const std::string& charMapFile,
                                int itemWidth, int itemHeight, int startChar);
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity) override;
    void describe(DumpFields& fields) const override;

  private:
    CharMapLabel() = default;
    ~CharMapLabel() override;
    Texture* charMap_ = nullptr;
    std::string charMapFile_, text_;
    int itemWidth_ = 0, itemHeight_ = 0, startChar_ = 0;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

class TextLabel final : public Sprite {
  public:
    // On the desktop `fontName` is matched through fontconfig, and when the
    // match lacks glyphs of `text` a font that has them is used; on Android
    // the name is not looked up and a system font with Japanese is used; in
    // a browser the packed subset is used, with a placeholder box for any
    // character beyond it. Either way Japanese renders.
    // fontSize is in points; a zero `dimensions` means "fit the text".
    static TextLabel* createWithSystemFont(const std::string& text, const std::string& fontName,
                                           float fontSize, const Size& dimensions = Size(),
                                           HAlign hAlignment = HAlign::Left,
                                           VAlign vAlignment = VAlign::Top);
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void describe(DumpFields& fields) const override;

  private:
    TextLabel() = default;
    void render();
    std::string text_, fontName_;
    float fontSize_ = 0;
    Size dimensions_;
    HAlign hAlignment_ = HAlign::Left;
    VAlign vAlignment_ = VAlign::Top;
};

}  // namespace eng
