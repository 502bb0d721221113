/*
 * Walks the wanted renderer types in order, looks up a factory for each and returns the first
 * context that gets made. Failures along the way are gathered as text.
 */
#include "gr/gl/RendererList.h"

#include "gr/GraphicsException.h"
#include "lang/Format.h"

namespace gr
{
namespace gl
{

Context* createContextFromList(const std::vector<Context::PlatformType>& renderers,
    const std::vector<RendererFactory>& factories, int width, int height, Context::OrientationType orientation,
    const std::function<void()>& present, std::string* failures)
{
    std::vector<Context::PlatformType> list = renderers;
    if (list.empty())
        list = {Context::PLATFORM_GL, Context::PLATFORM_GL1};
    std::string report;
    for (Context::PlatformType type : list) {
        try {
            const RendererFactory* factory = nullptr;
            // The search does not stop at a match, so of several factories for one type the last
            // usable one wins.
            for (const RendererFactory& f : factories)
                if (f.type == type && f.create)
                    factory = &f;
            if (!factory)
                throw GraphicsException(lang::Format("Not supported"));
            Context* context = factory->create(width, height, orientation, present);
            // Even on success the caller learns which earlier renderers failed; the text is empty
            // when the first one worked.
            if (failures)
                *failures = report;
            return context;
        } catch (const lang::Throwable& e) {
            // Only lang::Throwable moves on to the next renderer; any other exception leaves the
            // function at once.
            report += lang::Format("{0} renderer not supported! Reason:\n{1}\n\n", Context::getDescription(type),
                e.getMessage().format()).format();
        }
    }
    if (failures)
        *failures = report;
    throw GraphicsException(lang::Format("{0}", report));
}

} // namespace gl
} // namespace gr
