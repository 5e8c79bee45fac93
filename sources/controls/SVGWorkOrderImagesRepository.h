#pragma once

#include "controls/SVGImagesRepository.h"

// The work order pages' icons, created once at start-up after the general repository.
class TSVGWorkOrderImagesRepository
{
public:
    TSVGWorkOrderImagesRepository();

    // 0 add, 1 delete, 2 edit, 3 confirm, 4 activate, 5 deactivate, 6 base, 7 archive.
    TSVGIconImageCollection SVGWorkOrderImages;
    TSVGVirtualImageList SVGWorkOrderVirtualImages{SVGWorkOrderImages, 32, 32};
    // Page icons: active, list, archive, reports.
    TSVGIconImageCollection SVGViewWorkOrderImages;
};

extern TSVGWorkOrderImagesRepository* SVGWorkOrderImagesRepository;

// Creates the global repository (does nothing when it exists); main() calls it right after the general one.
void CreateSVGWorkOrderImagesRepository();
void DestroySVGWorkOrderImagesRepository();
