/*
 * Hands every caller one process-wide bridge, built on first use.
 */
#include "session/web_service_bridge.h"

WebServiceBridge& processWebServiceBridge()
{
    static WebServiceBridge bridge;
    return bridge;
}
