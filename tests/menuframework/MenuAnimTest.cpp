// Menu animations (timing, kinds, queued order, call-backs, the record
// pool) and the Flash movie reader (bits, records, placements, actions and
// damaged movies).
#include "menuframework/Menu.h"
#include "menuframework/anim/MenuAnim.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/swf/SwfReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Overrides Close to count its calls, so a test can tell in which update the menu was closed and
// that it happened once.
struct CountingMenu : Menu {
    int closes = 0;
    void Close() override { ++closes; }
};

TEST(MenuAnim, TimingOfDelayLengthReversedAndPingPong) {
    // The rectangle is declared ahead of the three managers and so is destroyed after them; pp
    // still holds an animation pointing at it when the test ends.
    MenuRect r;
    MenuAnimManager m;
    // Delay 2, length 3: two updates of waiting, then current 1, 2, 3 and gone.
    m.Add(new MenuMoveAnim(&r, 2, 3, NDCPoint(0, 0), NDCPoint(0.3f, 0)));
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        const int before = m.Count();
        // The value is taken before the update, so seen lags one step behind. On the sixth pass
        // the manager is empty and must not be indexed, which is why 3 never shows up in the list.
        if (before) seen.push_back(m.Animations()[0]->m_Current);
        m.Update();
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 1, 2}));
    EXPECT_EQ(m.Count(), 0);
    EXPECT_FLOAT_EQ(r.m_Position.x, 0.3f);  // the last effect frame is the end

    // Reversed, length 4: 3, 2, 1, 0 (no effect at 0), then finished.
    MenuAnimManager rev;
    auto* a = new MenuAlphaAnim(&r, 0, 4, 0, 200);
    a->SetFlags(kAnimReversed);
    rev.Add(a);
    std::vector<int> current;
    while (rev.Count()) {
        rev.Update();
        // The raw pointer is read only while the manager still counts the animation.
        if (rev.Count()) current.push_back(a->m_Current);
    }
    EXPECT_EQ(current, (std::vector<int>{3, 2, 1}));
    // The fade is linear: 200 * 1 / 4 = 50.
    EXPECT_EQ(r.m_Cxf.aMul, 50);  // the effect at current 1, not at 0
    EXPECT_EQ(r.m_Flags & 0x1u, 0u);  // the fade's mark went with it

    // Ping-pong never finishes and swaps its ends at the length.
    MenuAnimManager pp;
    auto* p = new MenuMoveAnim(&r, 0, 2, NDCPoint(0, 0), NDCPoint(1, 0));
    p->SetFlags(kAnimPingPong);
    pp.Add(p);
    std::vector<float> xs;
    // With length 2 every second update lands on an end: x is 1 after updates 2 and 6 and back at
    // 0 after update 4.
    for (int i = 0; i < 6; ++i) {
        pp.Update();
        xs.push_back(r.m_Position.x);
    }
    EXPECT_EQ(pp.Count(), 1);
    EXPECT_FLOAT_EQ(xs[1], 1.0f);
    EXPECT_FLOAT_EQ(xs[3], 0.0f);
    EXPECT_FLOAT_EQ(xs[5], 1.0f);
}

TEST(MenuAnim, KindsFirstAndLastFrames) {
    MenuRect r;
    // The accessor in each row lets one loop check kinds that write different fields. The rows
    // share one rectangle, so each must read a field that its own animation writes.
    struct Case {
        const char* name;
        MenuAnim* anim;
        float firstValue, lastValue;
        float (*value)(const MenuRect&);
    };
    const auto X = [](const MenuRect& g) { return g.m_Position.x; };
    const auto Y = [](const MenuRect& g) { return g.m_Position.y; };
    const auto S = [](const MenuRect& g) { return g.m_Scale; };
    const auto A = [](const MenuRect& g) { return float(g.m_Cxf.aMul); };
    // Cosine easing a quarter of the way along, about 0.146. Move and scale follow it, scale
    // giving 1 + 2 * 0.146 = 1.293. The curve and the fade use the plain quarter: 2 * 0.25 * 0.75
    // * 1 = 0.375 for a control point at y 1, and 200 / 4 = 50.
    const float eased1 = (1.0f - std::cos(3.14159265f / 4.0f)) / 2.0f;
    Case cases[] = {
        {"move", new MenuMoveAnim(&r, 0, 4, NDCPoint(0, 0), NDCPoint(1, 0)), eased1, 1.0f, X},
        {"curve", new MenuQBMoveAnim(&r, 0, 4, NDCPoint(0, 0), NDCPoint(0, 1), NDCPoint(0, 0)), 0.375f, 0.0f, Y},
        {"scale", new MenuScaleAnim(&r, 0, 4, 1.0f, 3.0f), 1.0f + 2.0f * eased1, 3.0f, S},
        {"alpha", new MenuAlphaAnim(&r, 0, 4, 0, 200), 50.0f, 200.0f, A},
        {"flash", new MenuFlashAnim(&r, 0, 4, 1), 127.0f, 255.0f, A},
    };
    for (Case& c : cases) {
        MenuAnimManager m;
        m.Add(c.anim);
        m.Update();
        EXPECT_NEAR(c.value(r), c.firstValue, 1e-3f) << c.name;
        // Three more updates make up the full length of four. The end value has to be applied in
        // the same update that removes the animation.
        for (int i = 0; i < 3; ++i) m.Update();
        EXPECT_NEAR(c.value(r), c.lastValue, 1e-3f) << c.name;
        EXPECT_EQ(m.Count(), 0) << c.name;
    }
}

TEST(MenuAnim, QueuedShowsRunOneAfterAnother) {
    MenuAnimManager m;
    MenuGraphicList shown;
    shown.RemoveFlag(MenuGraphic::kOwnsChildren);
    std::vector<MenuAnim*> shows;
    for (std::uint16_t length : {10, 20, 5}) {
        auto* a = new MenuShowGraphicAnim(new MenuRect, 0, length, &shown);
        // Each delay is the sum of the lengths queued before it: 0, then 10, then 10 + 20 = 30.
        m.AddQueued(a);
        shows.push_back(a);
    }
    EXPECT_EQ(shows[0]->m_Delay, 0);
    EXPECT_EQ(shows[1]->m_Delay, 10);
    EXPECT_EQ(shows[2]->m_Delay, 30);
    int frames = 0;
    // The limit of 100 keeps a show that never finishes from hanging the test; the frame count
    // below then fails instead.
    while (m.Count() && frames < 100) {
        // Emptied before each update, the list holds just what this one update showed, so a count
        // of two would mean that two shows overlap.
        shown.Reset();
        m.Update();
        ++frames;
        EXPECT_LE(shown.Count(), 1);
    }
    // 10 + 20 + 5: the queue adds no idle frame between the shows.
    EXPECT_EQ(frames, 35);
}

TEST(MenuAnim, CloseCallBacksAndSounds) {
    CountingMenu menu;
    MenuAnimManager m;
    m.Add(new MenuControlAnim(&menu, 0, 3, MenuControlAnim::kClose));
    m.Add(new MenuControlAnim(&menu, 0, 3, MenuControlAnim::kOpen));
    m.Add(new MenuControlAnim(&menu, 0, 2, MenuControlAnim::kClose));  // replaces the first close
    // Replacement depends on the kind of control as well: the open on the same menu stays beside
    // the new close.
    EXPECT_EQ(m.Count(), 2);
    m.Update();
    EXPECT_EQ(menu.closes, 0);
    m.Update();
    EXPECT_EQ(menu.closes, 1);  // in the update in which current reaches the length
    // The first close, of length 3, would have fired in this update. The count staying at 1 shows
    // that it was really replaced, and the open ends here without closing anything.
    m.Update();
    EXPECT_EQ(menu.closes, 1);
    EXPECT_EQ(m.Count(), 0);

    // The message is not a fixed offset from the type: 5 gives 0, while 8 and 18 give one more
    // than themselves. Since 0 is a real result, the types without a message have to be told apart
    // by -1.
    EXPECT_EQ(MenuSFXAnim::Message(0), -1);
    EXPECT_EQ(MenuSFXAnim::Message(5), 0);
    EXPECT_EQ(MenuSFXAnim::Message(8), 9);
    EXPECT_EQ(MenuSFXAnim::Message(18), 19);
    EXPECT_EQ(MenuSFXAnim::Message(19), -1);
}

TEST(MenuAnim, DeletedGraphicTakesItsAnimationsAlong) {
    MenuAnimManager m;
    auto* r = new MenuRect;
    m.Add(new MenuMoveAnim(r, 0, 10, NDCPoint(0, 0), NDCPoint(1, 0)));
    m.Add(new MenuAlphaAnim(r, 0, 10, 0, 255));
    m.Update();
    // Two animations of different kinds point at the graphic, and its deletion has to take both
    // out of the manager, or the next Update would work on freed memory.
    delete r;
    EXPECT_EQ(m.Count(), 0);
    m.Update();  // nothing left points at the graphic
}

TEST(MenuAnimStream, TriggerStopsOnItsFrameAndLocalise) {
    MenuRect r;
    auto* s = new MenuAnimStream(10);
    for (int i = 0; i < 10; ++i) {
        MenuAnimFrame* f = MenuAnimFrame::Allocate();
        // Allocate answers null once the pool is used up, so the record is checked before it is
        // written.
        ASSERT_NE(f, nullptr);
        // Each frame has its own x, so a position tells which frame is shown. Starting at 0.5
        // gives Localise an offset to remove.
        f->SetTranslation(0.5f + 0.1f * float(i), 0.25f);
        s->Push(f);
    }
    EXPECT_FLOAT_EQ(s->GetFrame(99)->t[0], s->GetFrame(9)->t[0]);  // past the end: the last
    r.m_pStream = s;
    MenuAnimManager m;
    auto* t = new MenuTriggerAnim(&r, 1, 10, s);
    // The triple has the form in which the movie reader stores a stop action, with the zero-based
    // frame in the middle. Frame 5 lies at 0.5 + 0.1 * 5 = 1.0.
    t->AddActions({2, 5, 0});
    m.Add(t);
    m.Update();
    EXPECT_FLOAT_EQ(r.m_Position.x, 0.5f);  // delay 1 shows frame 0 first
    // Nine updates in all: one of delay, then eight counted ones, which run past the stop on frame
    // 5.
    for (int i = 0; i < 8; ++i) m.Update();
    EXPECT_NEAR(r.m_Position.x, 1.0f, 1e-5f);  // held on frame 5
    m.Update();
    EXPECT_EQ(m.Count(), 1);  // the delay and ten counted frames
    EXPECT_NEAR(r.m_Position.x, 1.0f, 1e-5f);
    // The stop holds the picture but not the count, so the animation still ends after 1 + 10 = 11
    // updates.
    m.Update();
    EXPECT_EQ(m.Count(), 0);
    // Localise takes the translation of frame 0 off the frames: x of frame 3 goes from 0.8 to 0.3,
    // and the constant y of 0.25 becomes 0.
    s->Localise();
    EXPECT_FLOAT_EQ(s->GetFrame(0)->t[0], 0.0f);
    EXPECT_NEAR(s->GetFrame(3)->t[0], 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(s->GetFrame(3)->t[1], 0.0f);
}

TEST(MenuAnimStream, PoolRefusesPastItsSize) {
    // The pool is shared between tests. A record still held by another one would keep the pool
    // from starting afresh, so the test stops here.
    ASSERT_EQ(MenuAnimFrame::PoolHandedOut(), 0);
    std::vector<MenuAnimFrame*> taken;
    const int capacity = MenuAnimFrame::PoolCapacity();
    for (int i = 0; i < capacity; ++i) taken.push_back(MenuAnimFrame::Allocate());
    EXPECT_NE(taken.back(), nullptr);
    EXPECT_EQ(MenuAnimFrame::Allocate(), nullptr);
    // Given back, the records are not handed out again until all are back.
    MenuAnimFrame::Release(taken[0]);
    EXPECT_EQ(MenuAnimFrame::Allocate(), nullptr);
    // The last release brings the count to 0, and only that makes the records available again.
    for (std::size_t i = 1; i < taken.size(); ++i) MenuAnimFrame::Release(taken[i]);
    EXPECT_EQ(MenuAnimFrame::PoolHandedOut(), 0);
    MenuAnimFrame* again = MenuAnimFrame::Allocate();
    EXPECT_NE(again, nullptr);
    MenuAnimFrame::Release(again);
}

// ---- The movie reader ----

struct Bits {
    std::vector<std::uint8_t> out;
    // Bits already filled in the last byte, 0 to 7; at 0 the next bit opens a new byte.
    int used = 0;
    // Writes the low n bits of v, highest first, filling each byte from the top down as the movie
    // format packs its fields. Put(5, 3) on an empty buffer gives the byte 0xA0.
    void Put(std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (used == 0) out.push_back(0);
            out.back() |= std::uint8_t(((v >> i) & 1u) << (7 - used));
            used = (used + 1) & 7;
        }
    }
    // The rest of a partly filled byte stays zero. U8 calls this first, so byte-sized values may
    // directly follow a Put.
    void Align() { used = 0; }
    void U8(int v) { Align(), out.push_back(std::uint8_t(v)); }
    void U16(int v) { U8(v & 0xFF), U8(v >> 8 & 0xFF); }
    void Tag(int code, const std::vector<std::uint8_t>& body) {
        // The header holds the code above a six-bit length, where 63 announces a 32-bit length in
        // the next four bytes. That form is used for short bodies too, so each tag header here is
        // 6 bytes.
        U16(code << 6 | 63);
        U16(int(body.size() & 0xFFFF)), U16(int(body.size() >> 16));
        out.insert(out.end(), body.begin(), body.end());
    }
};

// Puts an uncompressed movie header in front of the tags. The frame rectangle takes 5 + 4 * 15 =
// 65 bits, padded to 9 bytes, so the tags begin at 8 + 9 + 4 = 21, an offset the damaged-movie
// test relies on.
std::vector<std::uint8_t> Movie(const std::vector<std::uint8_t>& tags, int frames) {
    Bits b;
    b.U8('F'), b.U8('W'), b.U8('S'), b.U8(6);
    b.U16(0), b.U16(0);
    // Sizes are in twips, 20 to a pixel: 512 * 20 = 10240, which fits 15 signed bits.
    b.Put(15, 5), b.Put(0, 15), b.Put(10240, 15), b.Put(0, 15), b.Put(10240, 15);  // 512 x 512 pixels
    b.U16(25 << 8), b.U16(frames);
    b.Align();
    b.out.insert(b.out.end(), tags.begin(), tags.end());
    const std::size_t n = b.out.size();
    // The length, header included, is known only now and replaces the four zero bytes at offset 4,
    // low byte first.
    for (int i = 0; i < 4; ++i) b.out[4 + std::size_t(i)] = std::uint8_t(n >> (8 * i));
    return b.out;
}

// A square shape of one fill, solid or of a bitmap.
std::vector<std::uint8_t> Square(int id = 1, bool bitmap = false) {
    Bits s;
    s.U16(id);
    // The recorded bounds are all zero, so a size that a test finds must come from the contour.
    s.Put(2, 5), s.Put(0, 2), s.Put(0, 2), s.Put(0, 2), s.Put(0, 2);
    if (bitmap)
        s.U8(1), s.U8(0x41), s.U16(9), s.U8(0);  // one bitmap fill, identity matrix
    else
        s.U8(1), s.U8(0), s.U8(200), s.U8(100), s.U8(50), s.U8(255);  // one solid fill
    s.U8(0);                                                      // no lines
    s.Align();
    // One bit per fill index and none for lines, matching the single fill and the empty line list
    // above.
    s.Put(1, 4), s.Put(0, 4);
    s.Put(0, 1), s.Put(0x03, 5), s.Put(2, 5), s.Put(0, 2), s.Put(0, 2), s.Put(1, 1);  // move 0,0 fill 1
    for (auto [dx, dy] : {std::pair{1000, 0}, {0, 1000}, {-1000, 0}, {0, -1000}}) {
        // A straight edge with both deltas, each of 10 + 2 = 12 bits. Twelve signed bits reach
        // from -2048 to 2047, and -1000 is written as 0xC18.
        s.Put(1, 1), s.Put(1, 1), s.Put(10, 4), s.Put(1, 1);
        s.Put(std::uint32_t(dx) & 0xFFF, 12), s.Put(std::uint32_t(dy) & 0xFFF, 12);
    }
    // Six zero bits end the list of shape records.
    s.Put(0, 6);
    return s.out;
}

TEST(SwfReader, BitsRecordsAndColours) {
    CInputScript r;
    const std::uint8_t data[] = {0xA5, 0x0F, 0xF0};
    r.Attach(data, sizeof data);
    EXPECT_EQ(r.ReadBits(3), 0x5u);          // 101
    EXPECT_EQ(r.ReadBits(7), 0x14u);         // 00101 then 00 across the byte edge
    EXPECT_EQ(r.ReadSignedBits(6), 0x0F);    // 001111
    EXPECT_EQ(r.ReadSignedBits(4), -1);      // 1111
    EXPECT_FALSE(r.Overrun());
    // 20 of the 24 bits are used, so this read goes four bits past the end; the reader reports
    // that afterwards through Overrun.
    r.ReadBits(8);
    EXPECT_TRUE(r.Overrun());

    Bits b;  // RECT -3 .. 5, 0 .. -1; MATRIX scale 2, 0.5, no rotation, translate (20, -40)
    b.Put(4, 5), b.Put(std::uint32_t(-3) & 15, 4), b.Put(5, 4), b.Put(0, 4), b.Put(15, 4);
    b.Align();
    // Scales are 16.16 fixed point. They need 19 bits here, because in 18 the top bit of 0x20000
    // would be taken as the sign.
    b.Put(1, 1), b.Put(19, 5), b.Put(0x20000, 19), b.Put(0x8000, 19), b.Put(0, 1), b.Put(8, 5), b.Put(20, 8),
        b.Put(std::uint32_t(-40) & 0xFF, 8);
    b.Align();
    // CXFORM with alpha: multipliers (256, 128, 0, 300) only, 10 bits.
    b.Put(0, 1), b.Put(1, 1), b.Put(10, 4), b.Put(256, 10), b.Put(128, 10), b.Put(0, 10), b.Put(300, 10);
    b.Align();
    b.U8(10), b.U8(20), b.U8(30), b.U8(255), b.U8(10), b.U8(20), b.U8(30), b.U8(254), b.U8(1), b.U8(2), b.U8(3),
        b.U8(200);
    r.Attach(b.out.data(), b.out.size());
    const auto rect = r.ReadRect();
    EXPECT_EQ(rect.xmin, -3);
    EXPECT_EQ(rect.xmax, 5);
    EXPECT_EQ(rect.ymax, -1);
    const Matrix23 m = r.ReadMatrix();
    // The scale comes back as the raw fixed-point number, 2 * 65536, not as 2.
    EXPECT_FLOAT_EQ(m.a, 131072.0f);
    EXPECT_FLOAT_EQ(m.d, 32768.0f);
    EXPECT_FLOAT_EQ(m.b, 0.0f);
    EXPECT_FLOAT_EQ(m.tx, 20.0f);
    EXPECT_FLOAT_EQ(m.ty, -40.0f);
    const CXFORM c = r.ReadCxform(true);
    EXPECT_EQ(c.rMul, 255);  // 256 clamped
    EXPECT_EQ(c.gMul, 128);
    EXPECT_EQ(c.bMul, 0);
    EXPECT_EQ(c.aMul, 255);
    EXPECT_EQ(c.rAdd, 0);
    EXPECT_EQ(r.ReadColour(true) & 0xFF, 128u);  // 255 and 254 are opaque
    EXPECT_EQ(r.ReadColour(true) & 0xFF, 128u);
    // Red is in the top byte and alpha in the lowest, halved so that 128 is opaque: 200 becomes
    // 100. Plain halving would turn 254 into 127, hence the separate check above.
    EXPECT_EQ(r.ReadColour(true), 0x01020300u | 100u);
}

TEST(SwfReader, ShapesPlacementsBitmapsAndActions) {
    Bits t;
    for (int i = 0; i < 3; ++i) t.Tag(20, {std::uint8_t(9 + i), 0, 5, 1, 0, 1, 0});  // three bitmaps
    t.Tag(32, Square());
    // A sprite (id 2, 3 frames): the square at depth 1, moved twice in frame
    // 1, a stop on frame 2.
    Bits s;
    s.U16(2), s.U16(3);
    s.Tag(26, {0x06, 1, 0, 1, 0, 0x00});  // place id 1 at depth 1, identity matrix
    s.Tag(1, {});
    // After two zero bits for no scale and no rotation, 0x0A gives a width of 5 bits; the next
    // five, 01000, are 8. With 0xC0 they are 01100, which is 12.
    s.Tag(26, {0x05, 1, 0, 0x0A, 0x80, 0x00});  // move depth 1: translate 8 twips...
    s.Tag(26, {0x05, 1, 0, 0x0A, 0xC0, 0x00});  // ...and 12 in the same frame
    s.Tag(1, {});
    // Action 7 is the stop and 0 ends the list. Two frames have been shown by now, so it belongs
    // to frame 2, counted from 0.
    s.Tag(12, {0x07, 0x00});
    s.Tag(1, {});
    s.Tag(0, {});
    t.Tag(39, s.out);
    t.Tag(26, {0x06, 3, 0, 2, 0, 0x00});  // the sprite at depth 3
    t.Tag(43, {'a', 0});
    t.Tag(1, {});
    t.Tag(0, {});
    const auto movie = Movie(t.out, 1);

    MenuGraphicList list;
    ASSERT_TRUE(SwfReadImage(&list, movie.data(), movie.size(), "menu"));
    ASSERT_GE(list.Count(), 2);  // the instance and the sprites' library
    auto* instance = dynamic_cast<MenuGraphicInstance*>(list.First());
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->HoldsSprite());
    EXPECT_EQ(instance->m_Actions, (std::vector<std::uint32_t>{2, 2, 0}));
    EXPECT_EQ(list.LabeledFrames(), 1);
    auto* sprite = dynamic_cast<MenuGraphicList*>(instance->GetGraphic());
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->Count(), 1);
    MenuAnimStream* stream = sprite->First()->m_pStream;
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->m_Id, 1);
    // Three frames were shown, but frame 2 moves nothing and adds no record.
    ASSERT_EQ(stream->Size(), 2u);
    // The second move within frame 1 filled nothing.
    EXPECT_NEAR(stream->GetFrame(1)->t[0], 8.0f / 10240.0f, 1e-7f);
    const auto* square = dynamic_cast<MenuGraphicList*>(sprite->First());
    ASSERT_NE(square, nullptr);
    ASSERT_EQ(square->Count(), 1);
    // The byte order is the reverse of ReadColour's: alpha 0x80 on top, then blue, green, and red
    // in the lowest byte.
    EXPECT_EQ(square->First()->m_Colour, 0x80326400u | 200u);  // r 200 g 100 b 50, opaque
}

TEST(SwfReader, BitmapsAreNamedByThePrefix) {
    Bits t;
    const std::vector<std::uint8_t> bits = {9, 0, 5, 1, 0, 1, 0};
    t.Tag(20, bits);
    t.Tag(32, Square(1, true));
    t.Tag(26, {0x06, 1, 0, 1, 0, 0x00});
    // The same id is defined twice more, once by the other bitmap tag. The second square has to
    // use the latest definition, while the first keeps the one it was read with.
    t.Tag(20, bits);
    t.Tag(36, bits);
    t.Tag(32, Square(2, true));
    t.Tag(26, {0x06, 2, 0, 2, 0, 0x00});
    t.Tag(1, {});
    t.Tag(0, {});
    const auto movie = Movie(t.out, 1);
    MenuGraphicList list;
    ASSERT_TRUE(SwfReadImage(&list, movie.data(), movie.size(), "menu"));
    std::vector<std::string> names;
    for (MenuGraphic* g : list.Children())
        if (auto* l = dynamic_cast<MenuGraphicList*>(g))
            for (MenuGraphic* c : l->Children())
                if (auto* b = dynamic_cast<MenuBitmap*>(c)) names.push_back(b->GetName());
    // The number counts the bitmaps read so far, whatever their id or tag; the first one gets none
    // and the third gets 3.
    EXPECT_EQ(names, (std::vector<std::string>{"menupim", "menu3pim"}));
    // The square's corners: the bitmap covers its contour.
    auto* first = dynamic_cast<MenuGraphicList*>(list.First());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->Count(), 1);
    EXPECT_NEAR(first->First()->Width(), 1000.0f / 10240.0f, 1e-6f);
}

TEST(SwfReader, AContourStartingAwayFromTheOriginKeepsItsPlace) {
    XML_EDGELIST edges;
    edges.Start(0.25f, 0.5f);
    edges.AddEdge(0.1f, 0.0f);
    // The end comes first, then the control point, both as offsets from the contour's start and
    // not from the previous edge: the end is (0.25, 0.5) again and the control point (0.3, 0.7).
    edges.AddCurvedEdge(0.0f, 0.0f, 0.05f, 0.2f);
    MenuEdgeList shape;
    shape.ReadSwf(&edges);
    ASSERT_EQ(shape.m_Edges.size(), 2u);
    EXPECT_FLOAT_EQ(shape.m_Edges[0].m_End.x, 0.35f);
    EXPECT_FLOAT_EQ(shape.m_Edges[1].m_Control.y, 0.7f);
    EXPECT_FLOAT_EQ(shape.m_Edges[1].m_End.x, 0.25f);
    shape.ResetAttributes();  // as an instance does before it draws the shape
    EXPECT_FLOAT_EQ(shape.m_Edges[0].m_End.x, 0.35f);

    // An outline is drawn from its start, so its first edge shows.
    XML_EDGELISTLINE outline;
    outline.Start(0.25f, 0.5f);
    outline.AddEdge(0.1f, 0.0f);
    outline.AddEdge(0.1f, 0.1f);
    MenuEdgeListLine line;
    line.ReadSwf(&outline);
    line.Setup();
    auto* poly = dynamic_cast<MenuPolyLine*>(line.First());
    ASSERT_NE(poly, nullptr);
    ASSERT_EQ(poly->m_Points.size(), 3u);
    EXPECT_FLOAT_EQ(poly->m_Points[0].x, 0.25f);
    EXPECT_FLOAT_EQ(poly->m_Points[1].x, 0.35f);
}

TEST(SwfReader, DamagedMoviesKeepWhatWasRead) {
    Bits t;
    t.Tag(32, Square());
    t.Tag(26, {0x06, 1, 0, 1, 0, 0x00});
    t.Tag(1, {});
    t.Tag(0, {});
    const auto movie = Movie(t.out, 1);
    {
        auto compressed = movie;
        compressed[0] = 'C';
        MenuGraphicList list;
        EXPECT_FALSE(SwfReadImage(&list, compressed.data(), compressed.size(), "x"));
        EXPECT_EQ(list.Count(), 0);
    }
    // The header's 21 bytes stay whole. The first cut leaves no tag at all, and that too must give
    // false, as the end tag was never reached.
    for (std::size_t cut = 21; cut < movie.size(); cut += 7) {
        // Cut anywhere: a tag past the data ends the read with false.
        MenuGraphicList list;
        EXPECT_FALSE(SwfReadImage(&list, movie.data(), cut, "x")) << cut;
    }
    {
        // A shape tag whose length runs past the data.
        auto longTag = movie;
        // Two bytes into the first tag lies the low byte of its length, which grows from 31 to 255
        // while the whole movie has 82 bytes.
        longTag[21 + 2] = 0xFF;
        MenuGraphicList list;
        EXPECT_FALSE(SwfReadImage(&list, longTag.data(), longTag.size(), "x"));
    }
    MenuGraphicList list;
    EXPECT_TRUE(SwfReadImage(&list, movie.data(), movie.size(), "x"));
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace
