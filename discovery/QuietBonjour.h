#pragma once

// A Bonjour backend that never browses: for tests, demos and rehearsals on a machine
// whose network must not be searched.

#include "BonjourBackend.h"

#include <memory>

class QuietBonjour : public BonjourBackend
{
    class Browser : public BonjourBrowser
    {
    public:
        void stop() override {}
    };
    class Resolver : public BonjourResolver
    {};

public:
    std::unique_ptr<BonjourBrowser> browse(const QString &, const QString &) override
    {
        return std::make_unique<Browser>();
    }
    std::unique_ptr<BonjourResolver> resolve(const BonjourService &, int) override
    {
        return std::make_unique<Resolver>();
    }
};
