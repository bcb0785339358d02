// Heads and skin: a footballer's or official's head description from his
// record, his face texture ("%dg.pim" by his label number: his own picture
// for a unique head, else composed from the generic layers) and the body's
// skin texture recoloured to the face's tone, so that arms, hands and the
// face match.
#pragma once

#include "people/appearance/GenericHead.h"

class BitMap;
class Texture;
struct StaticPlayerData;

constexpr const char* kUniqueHeadFolder = "resources/head/unique/files/";

// False for numbers 0 and below; otherwise whether the head's middle-detail
// mesh file ("%de.hsm2") is on the disc.
bool HasUniqueHeadFiles(int uniqueHead);
// The record's head bytes (race and face, head shape and hair colour,
// facial hair and its colour, hair style and eye colour) and unique-head
// number; tone 1, label the player id.
void FillGenericHeadInfo(const StaticPlayerData& player, GenericHeadInfo& out);
// The packed head bytes of a record (first byte, second, third, fourth) and
// the unique-head number, as the record keeps them.
void FillGenericHeadInfo(const std::uint8_t (&bytes)[4], int uniqueHead, int playerId, GenericHeadInfo& out);

// The picture of the texture of that name; null without one.
BitMap* NamedImage(const char* name);

// The face texture "%dg.pim" (label), made and registered when missing;
// null when neither the unique picture nor the generic template exists.
// The name is the format (one "%d": "_generic%d.pim" for the cut-scene
// people) with the label.
Texture* MakeFaceTexture(GenericHeadInfo& info, const char* format = "%dg.pim");
// The face texture named by the format and the person's number, composed
// from the layers the people-asset queue registered for that person
// (kQueuedFaceLayers), which then leave the stores; the registered one when
// the name is known, null when the template did not come.
Texture* BuildGenericHeadTexture(const char* format, int person);
// The skin texture of that name from "D_B_SKIN.pim" (tones 2 and 3) or
// "W_M_SKIN.pim" (other tones), its palette moved to the face's skin
// colour; the registered one when the name is known, null without a base.
Texture* MakeSkinTexture(const char* name, const BitMap* face, int tone);
