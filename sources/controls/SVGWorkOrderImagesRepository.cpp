/*
 * Fills the two work-order icon collections from compiled-in resources and keeps the single global
 * instance behind the create and destroy functions.
 */
#include "controls/SVGWorkOrderImagesRepository.h"

TSVGWorkOrderImagesRepository::TSVGWorkOrderImagesRepository()
{
    // Order sets the indices that the virtual list and its users depend on; a missing resource is
    // skipped and moves later icons down.
    for (const char* Name : {"work-order-add", "work-order-delete", "work-order-edit", "work-order-confirm",
                             "work-order-activate", "work-order-deactivate", "work-order-base_dev",
                             "work-order-archive_dev"})
        SVGWorkOrderImages.AddResource(QString::fromLatin1(Name));
    for (const char* Name : {"work-order-active", "work-order-list", "work-order-archive", "work-order-reports"})
        SVGViewWorkOrderImages.AddResource(QString::fromLatin1(Name));
}

TSVGWorkOrderImagesRepository* SVGWorkOrderImagesRepository = nullptr;

void CreateSVGWorkOrderImagesRepository()
{
    if (SVGWorkOrderImagesRepository == nullptr)
        SVGWorkOrderImagesRepository = new TSVGWorkOrderImagesRepository();
}

void DestroySVGWorkOrderImagesRepository()
{
    delete SVGWorkOrderImagesRepository;
    SVGWorkOrderImagesRepository = nullptr;
}
