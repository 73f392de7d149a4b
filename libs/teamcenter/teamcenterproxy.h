#pragma once
// The script-callable proxy of the host's Teamcenter link. It answers the interfaces of
// proxyObjectC; the members come with the add-in shell.
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"

class teamcenterProxyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(teamcenterProxyC)

 public:
};

